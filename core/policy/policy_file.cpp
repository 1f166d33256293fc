/*
 * Turns the text of a policy file into a Policy and decides which Policy applies. read_policy
 * sorts the outcomes of reading the file and hands its text to parse_policy, which checks the
 * encoding, parses the JSON while TwiceFinder watches for repeated keys, and lets Reader check the
 * values. All of them add to one Parsed, and a single error in it makes the whole file invalid,
 * while warnings change nothing. in_force then maps the result to the Policy to use, and notice
 * words it for the screen.
 */
#include "core/policy/policy_file.hpp"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>
#include <set>

#include "core/pin/pin_lock.hpp"
#include "core/policy/trusted_file.hpp"
#include "core/sites/site_rules.hpp"
#include "core/text/utf8.hpp"

namespace brindle::policy {

namespace {

using nlohmann::json;

// The choices the interface page offers.
constexpr std::array<std::string_view, 3> kThemes = {"system", "light", "dark"};
constexpr std::array<std::string_view, 3> kColours = {"sandpiper", "ocean", "sunrise"};

std::string in_quotes(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::string line_and_column(std::string_view text, std::size_t byte) {
  // An offset past the end is told as the place just after the last byte.
  byte = std::min(byte, text.size());
  const std::string_view before = text.substr(0, byte);
  const std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
  const std::size_t start = before.rfind('\n');
  const std::size_t column = start == std::string_view::npos ? byte + 1 : byte - start;
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// What a site error code means to someone writing the file by hand.
std::string site_fault(std::string_view code) {
  if (code == "address_empty") return "is empty";
  if (code == "address_not_web") return "is not an http or https address";
  if (code == "address_too_broad") return "names no single site (a domain needs a dot)";
  // Stands for any other code, so a new one from make_site still gives a sentence.
  return "is not an address Brindle can open";
}

// Checks the parsed JSON member by member and writes into the Parsed it was given, which must
// outlive it. A fault is recorded and reading goes on with the next member, so one run can report
// several mistakes. The policy may therefore be partly filled when there are errors.
class Reader {
 public:
  explicit Reader(Parsed& out) : out_(out) {}

  void top(const json& value) {
    if (!value.is_object()) return error("the file", "must be a JSON object {...}");
    for (const auto& [key, member] : value.items()) {
      if (key == "sites") {
        sites(member);
      } else if (key == "local_sites") {
        flag(key, member, out_.policy.local_sites);
      } else if (key == "pin_hash") {
        pin_hash(member);
      } else if (key == "language") {
        language(member);
      } else if (key == "theme") {
        choice(key, member, kThemes, out_.policy.theme);
      } else if (key == "colours") {
        choice(key, member, kColours, out_.policy.colours);
      } else if (key == "kiosk") {
        // Read into a local first, so that policy.kiosk is assigned only when the value really is
        // a boolean.
        bool on = false;
        if (flag(key, member, on)) out_.policy.kiosk = on;
      } else {
        out_.warnings.push_back(in_quotes(key) + ": unknown key, skipped");
      }
    }
  }

 private:
  void error(const std::string& where, const std::string& what) {
    out_.errors.push_back(where + ": " + what);
  }

  // Takes only JSON true and false, not 1 or "true". On a fault `into` keeps its value, and the
  // caller learns of it from the result.
  bool flag(const std::string& key, const json& value, bool& into) {
    if (!value.is_boolean()) {
      error(key, "must be true or false");
      return false;
    }
    into = value.get<bool>();
    return true;
  }

  template <std::size_t N>
  void choice(const std::string& key, const json& value,
              const std::array<std::string_view, N>& allowed, std::optional<std::string>& into) {
    // A value that is not a string becomes a null pointer, so a wrong type and an unknown word
    // share one message. The comparison is exact: "Dark" is refused where "dark" is allowed.
    const std::string* text = value.is_string() ? &value.get_ref<const std::string&>() : nullptr;
    if (text == nullptr || std::find(allowed.begin(), allowed.end(), *text) == allowed.end()) {
      std::string list;
      for (std::string_view a : allowed) list += (list.empty() ? "" : ", ") + in_quotes(a);
      return error(key, "must be one of " + list);
    }
    into = *text;
  }

  void language(const json& value) {
    // Only the shape is checked, not whether the language exists: "pt-BR" passes and "pt_BR" fails
    // on its underscore. is_string must come first, because get_ref throws on another type.
    const bool shaped =
        value.is_string() && !value.get_ref<const std::string&>().empty() &&
        value.get_ref<const std::string&>().size() <= kMaxLanguageBytes &&
        std::all_of(value.get_ref<const std::string&>().begin(),
                    value.get_ref<const std::string&>().end(), [](char c) {
                      return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
                    });
    if (!shaped) return error("language", "must be a language code such as \"fr\" or \"pt-BR\"");
    out_.policy.language = value.get<std::string>();
  }

  void pin_hash(const json& value) {
    if (!value.is_string()) return error("pin_hash", "must be a text made by brindle --hash-pin");
    const auto& phc = value.get_ref<const std::string&>();
    if (!phc.starts_with("$argon2id$")) {
      return error("pin_hash", "must be an Argon2id hash made by brindle --hash-pin");
    }
    // $argon2id$v=19$m=..,t=..,p=..$salt$hash: the salt and hash in the
    // unpadded Base64 the format uses.
    std::vector<std::string_view> parts;
    // The views in `parts` point into the JSON value's own string, so nothing is copied until the
    // hash is accepted.
    std::string_view rest(phc);
    rest.remove_prefix(1);
    // Without its leading '$' a complete hash splits at four more into five parts: argon2id, v=19,
    // the costs, the salt and the hash. The text after the last '$' is added below the loop, and a
    // further '$' would make six parts and be refused.
    for (std::size_t cut; (cut = rest.find('$')) != std::string_view::npos;) {
      parts.push_back(rest.substr(0, cut));
      rest.remove_prefix(cut + 1);
    }
    parts.push_back(rest);
    const auto base64 = [](std::string_view s) {
      return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '+' || c == '/';
      });
    };
    if (parts.size() != 5 || parts[1] != "v=19" || !base64(parts[3]) || !base64(parts[4])) {
      return error("pin_hash", "is not a complete Argon2id hash; make one with brindle --hash-pin");
    }
    // pin::matches refuses any hash that fails this same test, so accepting one here would set a
    // PIN that no entry could match.
    if (!pin::within_caps(phc)) {
      return error("pin_hash", "costs more than Brindle checks (at most " +
                                   std::to_string(pin::kMaxMemoryKiB) + " KiB, " +
                                   std::to_string(pin::kMaxPasses) + " passes, " +
                                   std::to_string(pin::kMaxLanes) + " lanes)");
    }
    out_.policy.pin_hash = phc;
  }

  void sites(const json& value) {
    if (!value.is_array()) return error("sites", "must be a list [...] of sites");
    // Checked before any entry is read, so an oversized list gives one error instead of one for
    // each bad site.
    if (value.size() > sites::kMaxSites) {
      return error("sites", "has " + std::to_string(value.size()) + " sites; at most " +
                                std::to_string(sites::kMaxSites) + " are allowed");
    }
    std::set<std::string> domains;
    for (std::size_t i = 0; i < value.size(); ++i) {
      const std::string where = "sites[" + std::to_string(i) + "]";
      if (auto made = site(where, value[i])) {
        // Compares the domains make_site produced, so two different urls with the same domain
        // count as a repeat. That is an error, not a silent merge.
        if (!domains.insert(made->domain).second) {
          error(where, "the domain " + made->domain + " is listed twice");
          continue;
        }
        out_.policy.sites.push_back(std::move(*made));
      }
    }
  }

  // The settings file's site form, {"name", "url", "domain"}; only "url" is
  // required here, and the site is made from it as a parent's typing would be,
  // so that its domain is in the one form every check compares.
  std::optional<Site> site(const std::string& where, const json& value) {
    if (!value.is_object()) {
      error(where, "must be an object {\"name\": ..., \"url\": ...}");
      return std::nullopt;
    }
    // Tells three cases apart: a missing key gives an empty text, a wrong type records an error
    // and gives nothing, and a string gives its text. Nothing therefore means the fault is already
    // told.
    const auto text = [&](const char* key) -> std::optional<std::string> {
      const auto it = value.find(key);
      if (it == value.end()) return std::string();
      if (!it->is_string()) {
        error(where + "." + key, "must be a text");
        return std::nullopt;
      }
      return it->get<std::string>();
    };
    for (const auto& [key, member] : value.items()) {
      if (key != "name" && key != "url" && key != "domain") {
        out_.warnings.push_back(where + "." + in_quotes(key) + ": unknown key, skipped");
      }
    }
    // All three are read before any is tested, so wrong types in several of them are reported
    // together.
    const auto name = text("name"), url = text("url"), domain = text("domain");
    if (!name || !url || !domain) return std::nullopt;
    // An absent url and an empty one both read as "" above; only this test separates them.
    if (!value.contains("url")) {
      error(where, "has no \"url\"");
      return std::nullopt;
    }
    sites::Added made = sites::make_site(*name, *url);
    if (!made) {
      error(where + ".url", in_quotes(*url) + " " + site_fault(made.error()));
      return std::nullopt;
    }
    // The domain is optional and never used as written: it must equal the one derived from the
    // url.
    if (!domain->empty() && *domain != made->domain) {
      error(where + ".domain", in_quotes(*domain) + " is not the domain of its url (that is " +
                                   in_quotes(made->domain) + ")");
      return std::nullopt;
    }
    return std::move(*made);
  }

  Parsed& out_;
};

// Finds keys given twice in one object, which a JSON reader would otherwise
// settle silently by keeping one of them.
struct TwiceFinder {
  // A stack with one set of keys for each object now open. In {"a":1,"b":{"a":2}} the inner "a"
  // goes into its own set and is no repeat.
  std::vector<std::set<std::string>> open;
  std::vector<std::string> twice;

  // Called by the parser as it reads. The result says whether to keep the value, so returning
  // false would drop it from the parsed document.
  bool operator()(int, json::parse_event_t event, json& parsed) {
    switch (event) {
      case json::parse_event_t::object_start: open.emplace_back(); break;
      case json::parse_event_t::object_end: open.pop_back(); break;
      case json::parse_event_t::key:
        if (!open.back().insert(parsed.get<std::string>()).second) {
          twice.push_back(parsed.get<std::string>());
        }
        break;
      default: break;
    }
    return true;
  }
};

// The mistakes of a broken file that the parent's screen shows; the
// checker lists every one.
constexpr std::size_t kErrorsTold = 10;

Loaded ignored(std::string reason) {
  Loaded loaded;
  loaded.state = State::ignored;
  loaded.reason = std::move(reason);
  return loaded;
}

}  // namespace

Parsed parse_policy(std::string_view text) {
  Parsed out;
  if (text.starts_with("\xEF\xBB\xBF")) {
    out.errors.push_back("line 1, column 1: the file begins with a byte-order mark; save it as UTF-8 without one");
    return out;
  }
  // NUL is valid UTF-8, so the check below would let it through.
  if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
    out.errors.push_back(line_and_column(text, nul) + ": a NUL byte");
    return out;
  }
  if (!utf8::is_valid(text)) {
    out.errors.push_back("the file is not UTF-8 text");
    return out;
  }
  TwiceFinder finder;
  json value;
  try {
    // The parser takes its callback by value; without std::ref it would fill a copy and
    // finder.twice would stay empty here.
    value = json::parse(text, std::ref(finder), /*allow_exceptions=*/true, /*ignore_comments=*/false);
  } catch (const json::parse_error& e) {
    // The reader's message ends with what it expected; the position is ours.
    std::string what = e.what();
    if (const std::size_t at = what.find("; "); at != std::string::npos) what = what.substr(at + 2);
    // The library counts bytes from 1 and line_and_column from 0, so byte 5 becomes offset 4; 0
    // stays 0 instead of wrapping around. parse_error must be caught before its base
    // json::exception, or the position would be lost.
    out.errors.push_back(line_and_column(text, e.byte == 0 ? 0 : e.byte - 1) + ": not valid JSON (" +
                         what + ")");
    return out;
  } catch (const json::exception&) {
    // A number beyond what a double holds, such as 1e1117.
    out.errors.push_back("a number is too large");
    return out;
  }
  // Told before Reader's errors, so these come first among the few that in_force shows.
  for (const std::string& key : finder.twice) {
    out.errors.push_back(in_quotes(key) + ": given twice in one object");
  }
  Reader(out).top(value);
  return out;
}

Loaded read_policy(const std::filesystem::path& file) {
  TrustedFile read = read_trusted_file(file, kMaxPolicyBytes);
  Loaded loaded;
  switch (read.outcome) {
    case TrustedFile::Outcome::absent:
      return loaded;
    case TrustedFile::Outcome::untrusted:
      // The text goes into `reason`, where the invalid cases below use parsed.errors: in_force
      // looks in a different place for each state.
      return ignored(std::move(read.reason));
    case TrustedFile::Outcome::unreadable:
      loaded.state = State::invalid;
      loaded.parsed.errors.push_back(std::move(read.reason));
      return loaded;
    case TrustedFile::Outcome::too_large:
      loaded.state = State::invalid;
      loaded.parsed.errors.push_back("the file is larger than " + std::to_string(kMaxPolicyBytes) + " bytes");
      return loaded;
    case TrustedFile::Outcome::read:
      break;
  }
  loaded.parsed = parse_policy(read.text);
  loaded.state = loaded.parsed.errors.empty() ? State::applied : State::invalid;
  return loaded;
}

Policy in_force(const Loaded& loaded) {
  switch (loaded.state) {
    case State::absent: return {};
    case State::applied: return loaded.parsed.policy;
    case State::ignored: {
      Policy none;
      none.ignored = loaded.reason;
      return none;
    }
    case State::invalid: {
      // Only the administrators can have written it, so it was meant to
      // apply: nothing of it is used, and everything it could have locked
      // is locked, so that a mistake in it never unlocks a computer.
      Policy locked;
      locked.local_sites = false;
      locked.kiosk = true;
      std::string all;
      const std::vector<std::string>& errors = loaded.parsed.errors;
      // With 13 errors the first ten are joined by "; " and the text ends with "; and 3 more".
      for (std::size_t i = 0; i < std::min(errors.size(), kErrorsTold); ++i) {
        all += (all.empty() ? "" : "; ") + errors[i];
      }
      if (errors.size() > kErrorsTold) {
        all += "; and " + std::to_string(errors.size() - kErrorsTold) +
               " more (brindle --check-policy lists them all)";
      }
      locked.invalid = all;
      return locked;
    }
  }
  return {};
}

// in_force sets at most one of the two fields, so the order of the tests does not matter.
std::optional<std::string> notice(const Policy& policy) {
  if (policy.ignored) return "The system policy was ignored: " + *policy.ignored;
  if (policy.invalid) {
    return "The system policy is not valid, so Brindle opens no site until it is fixed: " +
           *policy.invalid;
  }
  return std::nullopt;
}

}  // namespace brindle::policy
