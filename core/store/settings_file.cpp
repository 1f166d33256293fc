#include "core/store/settings_file.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>
#include <nlohmann/json.hpp>
#include <vector>

#include "core/allowance/allowance.hpp"
#include "core/requests/requests.hpp"
#include "core/store/durable_file.hpp"
#include "core/store/path_text.hpp"
#include "core/store/whole_file.hpp"
#include "core/text/hex.hpp"
#include "core/text/utf8.hpp"

namespace brindle {

namespace {

// Builds Data from the parser's events without building a document, so that
// a known key given twice can be caught and deep unknown values cost nothing.
// Accepts both the object form and the positional array form.
class SettingsReader : public nlohmann::json_sax<nlohmann::json> {
 public:
  Data take() { return std::move(data_); }
  bool complete() const { return done_; }

  bool null() override { return scalar(Kind::null, nullptr); }
  bool boolean(bool) override { return scalar(Kind::other, nullptr); }
  bool number_integer(number_integer_t) override { return scalar(Kind::other, nullptr); }
  bool number_unsigned(number_unsigned_t) override { return scalar(Kind::other, nullptr); }
  bool number_float(number_float_t, const string_t&) override {
    return scalar(Kind::other, nullptr);
  }
  bool string(string_t& value) override { return scalar(Kind::string, &value); }
  bool binary(binary_t&) override { return scalar(Kind::other, nullptr); }

  bool start_object(std::size_t) override { return open(false); }
  bool start_array(std::size_t) override { return open(true); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }

  bool key(string_t& name) override {
    if (skip_depth_ > 0) return true;
    Frame& frame = frames_.back();
    frame.member = member_for_key(frame.kind, name);
    if (frame.member == Member::unknown) return true;
    const unsigned bit = seen_bit(frame.kind, frame.member);
    if ((frame.seen & bit) != 0) return false;  // a known key given twice
    frame.seen |= bit;
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  enum class Kind { null, string, other };
  enum class Where { top_object, top_array, sites, site_object, site_array };
  // What a value is: a member of the top level or of a site, or one site
  // of the list.
  enum class Member { sites, pin_hash, language, name, url, domain, site, unknown };
  using Members = std::array<std::pair<Member, std::string_view>, 3>;
  // Each object's known members in the order of the array form.
  static constexpr Members kTopMembers{
      {{Member::sites, "sites"}, {Member::pin_hash, "pin_hash"}, {Member::language, "language"}}};
  static constexpr Members kSiteMembers{
      {{Member::name, "name"}, {Member::url, "url"}, {Member::domain, "domain"}}};

  struct Frame {
    explicit Frame(Where w) : kind(w) {}
    Where kind;
    Member member = Member::unknown;  // what the next value is (objects)
    unsigned seen = 0;                // known members met so far (objects and sites)
    std::size_t index = 0;            // elements met so far (arrays)
    Site site;
  };

  static const Members& members_of(Where kind) {
    return kind == Where::top_object || kind == Where::top_array ? kTopMembers : kSiteMembers;
  }

  static Member member_for_key(Where kind, const std::string& name) {
    for (const auto& [member, key] : members_of(kind)) {
      if (name == key) return member;
    }
    return Member::unknown;
  }

  // One bit per known member of the object, by its place in the array form.
  static unsigned seen_bit(Where kind, Member member) {
    const Members& members = members_of(kind);
    for (std::size_t i = 0; i < members.size(); ++i) {
      if (members[i].first == member) return 1u << i;
    }
    return 0;
  }

  // What the next value is, moving array positions on.
  std::optional<Member> next_member() {
    Frame& frame = frames_.back();
    switch (frame.kind) {
      case Where::top_object:
      case Where::site_object:
        return frame.member;
      case Where::top_array:
      case Where::site_array: {
        const Members& members = members_of(frame.kind);
        if (frame.index >= members.size()) return std::nullopt;  // more values than members
        return members[frame.index++].first;
      }
      case Where::sites:
        ++frame.index;
        return Member::site;
    }
    return std::nullopt;
  }

  bool scalar(Kind kind, std::string* value) {
    if (skip_depth_ > 0) return true;
    if (frames_.empty()) return false;  // the whole file must be an object or array
    const std::optional<Member> member = next_member();
    if (!member) return false;
    Frame& frame = frames_.back();
    switch (*member) {
      case Member::unknown:
        return true;
      case Member::sites:  // must be an array
      case Member::site:   // must be an object or array
        return false;
      case Member::pin_hash:
      case Member::language: {
        std::optional<std::string>& field =
            *member == Member::pin_hash ? data_.pin_hash : data_.language;
        if (kind == Kind::null) {
          field.reset();
        } else if (kind == Kind::string) {
          field = std::move(*value);
        } else {
          return false;
        }
        return true;
      }
      case Member::name:
      case Member::url:
      case Member::domain: {
        if (kind != Kind::string) return false;
        std::string& field = *member == Member::name  ? frame.site.name
                             : *member == Member::url ? frame.site.url
                                                      : frame.site.domain;
        field = std::move(*value);
        frame.seen |= seen_bit(frame.kind, *member);
        return true;
      }
    }
    return false;
  }

  bool open(bool array) {
    if (skip_depth_ > 0) {
      ++skip_depth_;
      return true;
    }
    if (frames_.empty()) {
      if (done_) return false;
      frames_.emplace_back(array ? Where::top_array : Where::top_object);
      return true;
    }
    const std::optional<Member> member = next_member();
    if (!member) return false;
    switch (*member) {
      case Member::unknown:
        skip_depth_ = 1;
        return true;
      case Member::sites:
        if (!array) return false;
        frames_.emplace_back(Where::sites);
        return true;
      case Member::site:
        frames_.emplace_back(array ? Where::site_array : Where::site_object);
        return true;
      default:
        return false;  // the PIN hash, the language and a site's members are not containers
    }
  }

  bool close() {
    if (skip_depth_ > 0) {
      --skip_depth_;
      return true;
    }
    Frame frame = std::move(frames_.back());
    frames_.pop_back();
    if (frame.kind == Where::site_object || frame.kind == Where::site_array) {
      if (frame.seen != 0b111u) return false;  // a site needs all three members
      data_.sites.push_back(std::move(frame.site));
    }
    if (frames_.empty()) done_ = true;
    return true;
  }

  Data data_;
  std::vector<Frame> frames_;
  int skip_depth_ = 0;
  bool done_ = false;
};

void append_json_string(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          out += "\\u00";
          out += text::lower_hex_digit(static_cast<unsigned char>(c) >> 4);
          out += text::lower_hex_digit(static_cast<unsigned char>(c));
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

void append_optional(std::string& out, const std::optional<std::string>& value) {
  if (value) {
    append_json_string(out, *value);
  } else {
    out += "null";
  }
}

std::optional<std::int64_t> seconds_of(const nlohmann::json& value) {
  if (value.is_number_unsigned()) {
    const auto n = value.get<std::uint64_t>();
    if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(n);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  return std::nullopt;
}

std::optional<Request> request_of(const nlohmann::json& value) {
  if (!value.is_object()) return std::nullopt;
  const auto text = [&](const char* key, std::size_t limit) -> std::optional<std::string> {
    const auto it = value.find(key);
    if (it == value.end() || !it->is_string()) return std::nullopt;
    const auto& s = it->get_ref<const std::string&>();
    if (s.empty() || s.size() > limit) return std::nullopt;
    return s;
  };
  Request request;
  auto domain = text("domain", requests::kMaxDomainBytes);
  auto url = text("url", requests::kMaxUrlBytes);
  const auto from = value.find("from");
  const auto count = value.find("count");
  const auto first = value.find("first");
  const auto last = value.find("last");
  if (!domain || !url || from == value.end() || count == value.end() || first == value.end() ||
      last == value.end()) {
    return std::nullopt;
  }
  if (!from->is_null()) {
    auto site = text("from", requests::kMaxFromBytes);
    if (!site) return std::nullopt;
    request.from = std::move(site);
  }
  if (!count->is_number_unsigned() || count->get<std::uint64_t>() == 0) return std::nullopt;
  const auto first_seconds = seconds_of(*first);
  const auto last_seconds = seconds_of(*last);
  if (!first_seconds || !last_seconds) return std::nullopt;
  request.domain = std::move(*domain);
  request.url = std::move(*url);
  request.count = count->get<std::uint64_t>();
  request.first = *first_seconds;
  request.last = *last_seconds;
  return request;
}

// One top-level member of a text that parsed as settings, read on its own,
// after the rest, so that a fault in it loses that member and nothing else;
// everything but that member is discarded while parsing. Absent, or given
// twice: nothing.
std::optional<nlohmann::json> top_member(std::string_view text, const char* name) {
  int seen = 0;
  const auto keep = [&seen, name](int depth, nlohmann::json::parse_event_t event,
                                  nlohmann::json& parsed) {
    if (depth != 1 || event != nlohmann::json::parse_event_t::key) return true;
    const bool ours = parsed == name;
    seen += ours ? 1 : 0;
    return ours;
  };
  nlohmann::json top = nlohmann::json::parse(text, keep, /*allow_exceptions=*/false);
  if (seen != 1 || !top.is_object() || !top.contains(name)) return std::nullopt;
  return std::move(top[name]);
}

std::vector<Request> parse_requests(std::string_view text) {
  const std::optional<nlohmann::json> list = top_member(text, "requests");
  if (!list || !list->is_array() || list->size() > requests::kMaxRequests) return {};
  std::vector<Request> out;
  for (const nlohmann::json& value : *list) {
    std::optional<Request> request = request_of(value);
    if (!request) return {};
    const bool twice = std::any_of(out.begin(), out.end(),
                                   [&](const Request& r) { return r.domain == request->domain; });
    if (twice) return {};
    out.push_back(std::move(*request));
  }
  return out;
}

// The allowance as we write it: all five members, each in its range. Any
// fault drops it alone, which turns the limit off as a missing key does.
std::optional<Allowance> parse_allowance(std::string_view text) {
  const std::optional<nlohmann::json> value = top_member(text, "allowance");
  if (!value || !value->is_object()) return std::nullopt;
  const auto whole = [&](const char* key) -> std::optional<std::uint64_t> {
    const auto it = value->find(key);
    if (it == value->end() || !it->is_number_unsigned()) return std::nullopt;
    return it->get<std::uint64_t>();
  };
  const auto school = whole("school");
  const auto weekend = whole("weekend");
  const auto used = whole("used");
  const auto extra = whole("extra");
  const auto day = value->find("day");
  if (!school || !weekend || !used || !extra || day == value->end() || !day->is_string()) {
    return std::nullopt;
  }
  const auto parsed_day = allowance::parse_day(day->get_ref<const std::string&>());
  if (!parsed_day || !allowance::valid_minutes(*school) || !allowance::valid_minutes(*weekend) ||
      *extra > allowance::kMaxExtraMinutes) {
    return std::nullopt;
  }
  return Allowance{static_cast<std::uint32_t>(*school), static_cast<std::uint32_t>(*weekend),
                   *parsed_day, *used, static_cast<std::uint32_t>(*extra)};
}

}  // namespace

Data parse_settings(std::string_view text) {
  // The parser would skip a byte-order mark silently; we treat it as not JSON.
  if (text.starts_with("\xEF\xBB\xBF")) return {};
  // The parser also takes a NUL byte for the end of the text, however long
  // the text it is given, and would ignore whatever follows. No JSON text
  // holds a raw NUL, so one anywhere is text after the value.
  if (text.find('\0') != std::string_view::npos) return {};
  if (!utf8::is_valid(text)) return {};
  SettingsReader reader;
  const bool ok = nlohmann::json::sax_parse(text, &reader, nlohmann::json::input_format_t::json,
                                            /*strict=*/true, /*ignore_comments=*/false);
  if (!ok || !reader.complete()) return {};
  Data data = reader.take();
  data.requests = parse_requests(text);
  data.allowance = parse_allowance(text);
  return data;
}

LoadedSettings load_settings(const std::filesystem::path& path) {
  WholeFile file = read_whole_file(path, kMaxSettingsBytes);
  switch (file.outcome) {
    case WholeFile::Outcome::missing:  // a first start
    case WholeFile::Outcome::too_large:  // unusable, not unreadable: the empty Data
      return {};
    case WholeFile::Outcome::failed:
      return {{}, "the settings file " + path_text(path) + " cannot be read (" + file.why + ")"};
    case WholeFile::Outcome::read:
      break;
  }
  return {parse_settings(file.text), std::nullopt};
}

std::string settings_text(const Data& data) {
  std::string out = "{\n  \"sites\": ";
  if (data.sites.empty()) {
    out += "[]";
  } else {
    out += "[\n";
    for (std::size_t i = 0; i < data.sites.size(); ++i) {
      const Site& site = data.sites[i];
      out += "    {\n      \"name\": ";
      append_json_string(out, site.name);
      out += ",\n      \"url\": ";
      append_json_string(out, site.url);
      out += ",\n      \"domain\": ";
      append_json_string(out, site.domain);
      out += i + 1 < data.sites.size() ? "\n    },\n" : "\n    }\n";
    }
    out += "  ]";
  }
  out += ",\n  \"pin_hash\": ";
  append_optional(out, data.pin_hash);
  out += ",\n  \"language\": ";
  append_optional(out, data.language);
  // Only when there are any, so that a file without requests is written
  // exactly as before.
  if (!data.requests.empty()) {
    out += ",\n  \"requests\": [\n";
    for (std::size_t i = 0; i < data.requests.size(); ++i) {
      const Request& request = data.requests[i];
      out += "    {\n      \"domain\": ";
      append_json_string(out, request.domain);
      out += ",\n      \"url\": ";
      append_json_string(out, request.url);
      out += ",\n      \"from\": ";
      append_optional(out, request.from);
      out += ",\n      \"count\": " + std::to_string(request.count);
      out += ",\n      \"first\": " + std::to_string(request.first);
      out += ",\n      \"last\": " + std::to_string(request.last);
      out += i + 1 < data.requests.size() ? "\n    },\n" : "\n    }\n";
    }
    out += "  ]";
  }
  // Likewise only when a parent has turned it on.
  if (data.allowance) {
    const Allowance& a = *data.allowance;
    out += ",\n  \"allowance\": {\n    \"school\": " + std::to_string(a.school);
    out += ",\n    \"weekend\": " + std::to_string(a.weekend);
    out += ",\n    \"day\": ";
    append_json_string(out, allowance::day_text(a.day));
    out += ",\n    \"used\": " + std::to_string(a.used);
    out += ",\n    \"extra\": " + std::to_string(a.extra);
    out += "\n  }";
  }
  out += "\n}";
  return out;
}

bool save_settings(const std::filesystem::path& path, const Data& data) {
  const std::string text = settings_text(data);
  // Whatever a save confirms must load again.
  if (text.size() > kMaxSettingsBytes || !utf8::is_valid(text)) return false;
  // Earlier versions named every temporary file "brindle.tmp".
  std::filesystem::path legacy = path.filename();
  legacy.replace_extension("tmp");
  return replace_file_durably(path, text, legacy);
}

}  // namespace brindle
