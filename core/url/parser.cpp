// The basic URL parser of the URL Standard,
// https://url.spec.whatwg.org/#concept-basic-url-parser, walked state by
// state. Each state starts with its section link ("// -> name, link"), and
// "// 1." and so on number the Standard's steps where the code follows them.
// "// DEVIATION:" marks where the code leaves the Standard's order or form,
// with the reason the result is the same; "// NOTE:" explains the rest.
//
// For the whole parser:
// - There is no state override (Url has no setters), so the steps that apply
//   only with one are left out, and "state override is not given" always
//   holds.
// - Validation errors are not reported; only failure is.
// - The encoding is always UTF-8.
// - It works on UTF-8 bytes. Every byte the states look at is ASCII, and
//   non-ASCII bytes are percent-encoded by every set, so bytes behave exactly
//   like the code points the Standard talks about.
// - A Url keeps its path serialised ("/a/b" for the list « a, b »): appending
//   a segment appends '/' and the segment, and "url's path is empty" is an
//   empty string.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/text/ascii.hpp"
#include "core/text/utf8.hpp"
#include "core/url/host.hpp"
#include "core/url/percent_encode.hpp"
#include "core/url/url.hpp"

namespace brindle::url {
namespace {

using detail::append_encoded;

// The states of the basic URL parser. The host and port states have no
// entry: Parser::parse_authority() takes them together with the authority
// state.
enum class State {
  scheme_start,
  scheme,
  no_scheme,
  special_relative_or_authority,
  path_or_authority,
  relative,
  relative_slash,
  special_authority_slashes,
  special_authority_ignore_slashes,
  authority,
  file,
  file_slash,
  file_host,
  path_start,
  path,
  opaque_path,
  query,
  fragment,
};

constexpr int eof = -1;

using text::is_ascii_alpha;
using text::is_ascii_digit;
using text::ascii_lower;

// https://url.spec.whatwg.org/#special-scheme
bool is_special_scheme(std::string_view s) {
  return s == "http" || s == "https" || s == "ws" || s == "wss" || s == "ftp" || s == "file";
}

// https://url.spec.whatwg.org/#default-port
std::optional<uint16_t> default_port(std::string_view s) {
  if (s == "http" || s == "ws") return 80;
  if (s == "https" || s == "wss") return 443;
  if (s == "ftp") return 21;
  return std::nullopt;
}

// https://url.spec.whatwg.org/#windows-drive-letter: "C:" or "C|".
bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

// https://url.spec.whatwg.org/#start-with-a-windows-drive-letter
bool starts_with_windows_drive_letter(std::string_view s) {
  // 1. Its length is greater than or equal to 2.
  // 2. Its first two code points are a Windows drive letter.
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
  // 3. Its length is 2, or its third code point is U+002F (/), U+005C (\),
  //    U+003F (?), or U+0023 (#).
  if (s.size() == 2) return true;
  const char c = s[2];
  return c == '/' || c == '\\' || c == '?' || c == '#';
}

// https://url.spec.whatwg.org/#normalized-windows-drive-letter: "C:".
bool is_normalized_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(s[0]) && s[1] == ':';
}

bool equals_ignoring_case(std::string_view a, std::string_view lower) {
  if (a.size() != lower.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(static_cast<unsigned char>(a[i])) != lower[i]) return false;
  }
  return true;
}

// https://url.spec.whatwg.org/#single-dot-path-segment
bool is_single_dot(std::string_view s) { return s == "." || equals_ignoring_case(s, "%2e"); }

// https://url.spec.whatwg.org/#double-dot-path-segment
bool is_double_dot(std::string_view s) {
  return s == ".." || equals_ignoring_case(s, ".%2e") || equals_ignoring_case(s, "%2e.") ||
         equals_ignoring_case(s, "%2e%2e");
}

// The bytes that the scheme, opaque path and fragment states take in runs
// (see run_length in Parser::run): those the step would append as they are.
constexpr auto is_scheme_byte = [](unsigned char b) {
  return is_ascii_alpha(b) || is_ascii_digit(b) || b == '+' || b == '-' || b == '.';
};
constexpr auto is_plain_opaque_path_byte = [](unsigned char b) {
  return b != '?' && b != '#' && b != ' ' && !detail::in_encode_set(b, detail::c0_control_set);
};
constexpr auto is_plain_fragment_byte = [](unsigned char b) {
  return !detail::in_encode_set(b, detail::fragment_set);
};

// Where the authority state's step 2 ends the authority in rest: at the first
// '/', '?' or '#', or '\' when the URL is special; else at the end.
size_t authority_length(std::string_view rest, bool special) {
  size_t i = 0;
  while (i < rest.size()) {
    const char ch = rest[i];
    if (ch == '/' || ch == '?' || ch == '#' || (special && ch == '\\')) break;
    ++i;
  }
  return i;
}

struct ByteScan {
  bool has_tab_or_newline = false;
  bool has_non_ascii = false;
};

// One pass over the input, eight bytes at a time: almost every URL has no
// tab or newline and is plain ASCII, and then needs no copy.
ByteScan scan_bytes(std::string_view in) {
  constexpr uint64_t ones = 0x0101010101010101ULL;
  constexpr uint64_t highs = 0x8080808080808080ULL;
  const auto has_byte = [](uint64_t w, uint64_t v) {
    const uint64_t x = w ^ (ones * v);
    return ((x - ones) & ~x & highs) != 0;
  };
  ByteScan scan;
  uint64_t high = 0;
  size_t i = 0;
  for (; i + 8 <= in.size(); i += 8) {
    uint64_t w;
    std::memcpy(&w, in.data() + i, 8);
    high |= w;
    scan.has_tab_or_newline |= has_byte(w, '\t') || has_byte(w, '\n') || has_byte(w, '\r');
  }
  for (; i < in.size(); ++i) {
    const auto b = static_cast<unsigned char>(in[i]);
    high |= b;
    scan.has_tab_or_newline |= b == '\t' || b == '\n' || b == '\r';
  }
  scan.has_non_ascii = (high & highs) != 0;
  return scan;
}

}  // namespace

class Parser {
 public:
  static std::optional<Url> run(std::string_view input, const Url* base);

 private:
  static void shorten_path(Url& url);
  static void copy_authority(Url& url, const Url& from) {
    url.username_ = from.username_;
    url.password_ = from.password_;
    url.host_ = from.host_;
    url.host_kind_ = from.host_kind_;
    url.port_ = from.port_;
  }
  static void copy_query(Url& url, const Url& from) {
    url.has_query_ = from.has_query_;
    url.query_ = from.query_;
  }
  static bool set_host(Url& url, std::string_view text, bool is_file);
  static bool parse_authority(Url& url, std::string_view authority);
  static void shorten_path_unless_drive_letter(Url& url, std::string_view rest);
  static void keep_base_drive_letter(Url& url, const Url& base, std::string_view rest);
  static void normalize_drive_letter(const Url& url, std::string& buffer);
};

// https://url.spec.whatwg.org/#shorten-a-urls-path
void Parser::shorten_path(Url& url) {
  // 1. Assert: url does not have an opaque path.
  // 2. Let path be url's path.
  std::string& path = url.path_;
  // 3. If url's scheme is "file", path's size is 1, and path[0] is a
  //    normalized Windows drive letter, then return.
  if (url.scheme_ == "file" && path.size() == 3 && path[0] == '/' &&
      is_normalized_windows_drive_letter(std::string_view(path).substr(1))) {
    return;
  }
  // 4. Remove path's last item, if any.
  const size_t slash = path.rfind('/');
  if (slash != std::string::npos) path.resize(slash);
}

// Host parsing (https://url.spec.whatwg.org/#concept-host-parser) with "url
// is not special", and setting url's host to the result; false on failure.
// is_file adds the file host state's step 1.3.3: "localhost" is the empty
// host.
bool Parser::set_host(Url& url, std::string_view text, bool is_file) {
  auto host = detail::parse_host(text, !url.special_);
  if (!host) return false;
  // NOTE: An empty opaque host is the empty host.
  if ((host->kind == HostKind::opaque && host->text.empty()) ||
      (is_file && host->text == "localhost")) {
    host->kind = HostKind::empty;
    host->text.clear();
  }
  url.host_kind_ = host->kind;
  url.host_ = std::move(host->text);
  return true;
}

// -> authority state, https://url.spec.whatwg.org/#authority-state
// -> host state, https://url.spec.whatwg.org/#host-state
// -> port state, https://url.spec.whatwg.org/#port-state
// authority is the input from the authority state's first code point up to
// where its step 2 ends it (authority_length); false on failure.
//
// DEVIATION: The three states run over the authority as a whole instead of
// code point by code point, and in another order. The Standard collects code
// points in the authority state up to the end of the authority, hands the
// buffer to the userinfo at each '@' (step 1), then goes back to just after
// the last '@' (step 2.2) and reads the host up to a ':' outside brackets
// and the port after it. Here the userinfo is everything before the last
// '@', the host what follows up to the first ':' outside brackets, and the
// port the rest. Each state's steps are numbered where their work is done.
bool Parser::parse_authority(Url& url, std::string_view authority) {
  std::string_view host_port = authority;
  // Authority state, 1. If c is U+0040 (@), then: ...
  if (const size_t at = authority.rfind('@'); at != std::string_view::npos) {
    // DEVIATION: The Standard appends the buffer to the userinfo at every
    // '@', prepending "%40" to each buffer after the first (1.2), and the
    // first ':' of all of them starts the password (1.4.1). Taking
    // everything before the last '@' at once is the same: the userinfo set
    // encodes every further '@' as "%40" and every further ':' as "%3A".
    const std::string_view userinfo = authority.substr(0, at);
    const size_t colon = userinfo.find(':');
    // 1.4. For each codePoint in buffer: 1.4.1 the first U+003A (:) sets
    //      passwordTokenSeen; 1.4.2 UTF-8 percent-encode codePoint using the
    //      userinfo percent-encode set; 1.4.3 append it to url's password
    //      after passwordTokenSeen, 1.4.4 to url's username before it.
    append_encoded(url.username_, userinfo.substr(0, colon), detail::userinfo_set);
    if (colon != std::string_view::npos) {
      append_encoded(url.password_, userinfo.substr(colon + 1), detail::userinfo_set);
    }
    host_port = authority.substr(at + 1);
    // 2.1. If atSignSeen is true and buffer is the empty string,
    //      host-missing validation error, return failure.
    if (host_port.empty()) return false;
  }
  // 2.2. Decrease pointer by buffer's code point length + 1, set buffer to
  //      the empty string, and set state to host state.

  // Host state: 4.1-2 a '[' sets insideBrackets and a ']' clears it; 2. a
  // U+003A (:) while insideBrackets is false ends the host, and so does 3.
  // the end of the authority.
  size_t colon = std::string_view::npos;
  bool inside_brackets = false;
  for (size_t i = 0; i < host_port.size(); ++i) {
    const char ch = host_port[i];
    if (ch == ':' && !inside_brackets) {
      colon = i;
      break;
    }
    if (ch == '[') inside_brackets = true;
    if (ch == ']') inside_brackets = false;
  }
  const std::string_view host_text = host_port.substr(0, colon);
  // 2.1. At a ':': if buffer is the empty string, host-missing validation
  //      error, return failure.
  // 3.1. At the end: if url is special and buffer is the empty string,
  //      host-missing validation error, return failure.
  if (host_text.empty() && (url.special_ || colon != std::string_view::npos)) return false;
  // 2.3-5. and 3.3-5. Let host be the result of host parsing buffer with url
  //      is not special; if host is failure, return failure; set url's host
  //      to host.
  if (!set_host(url, host_text, false)) return false;
  // 2.5. ... and state to port state.
  if (colon != std::string_view::npos && colon + 1 < host_port.size()) {
    // Port state.
    // DEVIATION: The Standard fails on a code point that is no digit (3.)
    // while reading and on a value above 2^16 - 1 (2.1.2) at the end; here
    // both are checked in one pass, so an over-long port with a later
    // non-digit fails at the digit that makes it too large. The answer,
    // failure, is the same.
    uint32_t value = 0;
    for (const char d : host_port.substr(colon + 1)) {
      // 1. If c is an ASCII digit, append c to buffer.
      // 3. Otherwise, port-invalid validation error, return failure.
      if (!is_ascii_digit(d)) return false;
      // 2.1.1. Let port be the mathematical integer value that is
      //        represented by buffer in radix-10.
      value = value * 10 + static_cast<uint32_t>(d - '0');
      // 2.1.2. If port is greater than 2^16 - 1, port-out-of-range
      //        validation error, return failure.
      if (value > 65535) return false;
    }
    // 2.1.3. Set url's port to null, if port is url's scheme's default
    //        port; otherwise to port.
    const auto port = static_cast<uint16_t>(value);
    if (default_port(url.scheme_) != port) url.port_ = port;
  }
  // Port state 2.3 (host state 3 and 3.5 when there is no port). Set state to
  // path start state and decrease pointer by 1: the caller does this.
  return true;
}

// The file state's steps 4.4.2-3, for an input that is relative to a file
// base and starts neither with '/', '\', '?' nor '#'. rest is the code point
// substring from pointer to the end of input.
void Parser::shorten_path_unless_drive_letter(Url& url, std::string_view rest) {
  // 2. If the code point substring from pointer to the end of input does not
  //    start with a Windows drive letter, then shorten url's path.
  if (!starts_with_windows_drive_letter(rest)) {
    shorten_path(url);
  } else {
    // 3. Otherwise: 1. File-invalid-Windows-drive-letter validation error.
    //    2. Set url's path to « ».
    url.path_.clear();
  }
}

// The file slash state's step 2.1.2, for an input with a single slash
// relative to a file base. rest is the code point substring from pointer to
// the end of input.
void Parser::keep_base_drive_letter(Url& url, const Url& base, std::string_view rest) {
  // 2. If the code point substring from pointer to the end of input does not
  //    start with a Windows drive letter and base's path[0] is a normalized
  //    Windows drive letter, then append base's path[0] to url's path.
  // NOTE: A file base never has an opaque path; the check only guards the
  // reading of path[0].
  if (starts_with_windows_drive_letter(rest) || base.opaque_path_) return;
  const std::string_view base_path = base.path_;
  const size_t next = base_path.find('/', 1);
  const std::string_view first =
      base_path.empty() ? std::string_view{}
                        : base_path.substr(1, next == std::string_view::npos ? next : next - 1);
  if (is_normalized_windows_drive_letter(first)) {
    url.path_ = '/';
    url.path_ += first;
  }
}

// The path state's step 1.4.1: if url's scheme is "file", url's path is
// empty, and buffer is a Windows drive letter, then replace the second code
// point in buffer with U+003A (:).
void Parser::normalize_drive_letter(const Url& url, std::string& buffer) {
  if (url.scheme_ == "file" && url.path_.empty() && is_windows_drive_letter(buffer)) {
    buffer[1] = ':';
  }
}

// -> basic URL parser, https://url.spec.whatwg.org/#concept-basic-url-parser
// Without url and state override; base may be null.
std::optional<Url> Parser::run(std::string_view raw, const Url* base) {
  // Built in place and returned by name, so no Url is moved on return.
  std::optional<Url> result(std::in_place);
  Url& url = *result;
  const auto failure = [&result]() -> std::optional<Url>& {
    result.reset();
    return result;
  };

  // 1. If url is not given:
  //    1. Set url to a new URL.
  //    3. Remove any leading and trailing C0 control or space from input.
  size_t begin = 0, end = raw.size();
  while (begin < end && static_cast<unsigned char>(raw[begin]) <= 0x20) ++begin;
  while (end > begin && static_cast<unsigned char>(raw[end - 1]) <= 0x20) --end;
  std::string_view input = raw.substr(begin, end - begin);
  std::string cleaned;
  const ByteScan scan = scan_bytes(input);
  // 3. Remove all ASCII tab or newline from input.
  if (scan.has_tab_or_newline) {
    cleaned.reserve(input.size());
    for (char ch : input) {
      if (ch != '\t' && ch != '\n' && ch != '\r') cleaned.push_back(ch);
    }
    input = cleaned;
  }
  // NOTE: The Standard's input is a string of code points; ours is UTF-8, so
  // ill-formed sequences become U+FFFD here, as decoding it would make them.
  if (scan.has_non_ascii && !utf8::is_valid(input)) {
    std::string repaired = utf8::repair(input);
    cleaned = std::move(repaired);
    input = cleaned;
  }

  // 4. Set state to scheme start state.
  State state = State::scheme_start;
  // 5. The encoding is UTF-8.
  // 6. Let buffer be the empty string.
  std::string buffer;
  // 7. atSignSeen, insideBrackets and passwordTokenSeen are needed only by
  //    parse_authority(), which takes the authority at once.
  // 8. Let pointer be a pointer for input.
  ptrdiff_t p = 0;
  const auto n = static_cast<ptrdiff_t>(input.size());

  // Helpers on the pointer; they read p when called.
  // "remaining": what follows the current code point.
  const auto remaining = [&]() -> std::string_view {
    return p + 1 <= n ? input.substr(static_cast<size_t>(p + 1)) : std::string_view{};
  };
  // The code point substring from pointer to the end of input.
  const auto rest = [&]() -> std::string_view {
    return p <= n ? input.substr(static_cast<size_t>(p)) : std::string_view{};
  };
  // Length of the run from p on of bytes that keep(byte) accepts.
  // DEVIATION: The scheme, path, opaque path, query and fragment states take
  // such runs in one go; they are what the step would do byte by byte
  // anyway, with the same state after each byte.
  const auto run_length = [&](auto keep) -> size_t {
    ptrdiff_t q = p;
    while (q < n && keep(static_cast<unsigned char>(input[q]))) ++q;
    return static_cast<size_t>(q - p);
  };
  // Appends the run of len bytes from p to into and leaves the pointer on
  // its last byte.
  const auto take_run = [&](std::string& into, size_t len) {
    into.append(input.data() + p, len);
    p += static_cast<ptrdiff_t>(len) - 1;
  };
  // The bytes the path and query states append as they are; which ones
  // depends on whether url is special.
  const auto is_plain_path_byte = [&url](unsigned char b) {
    return b != '/' && !(url.special_ && b == '\\') &&
           !detail::in_encode_set(b, detail::path_set);  // holds ? and #
  };
  const auto is_plain_query_byte = [&url](unsigned char b) {
    return b != '#' &&
           !detail::in_encode_set(b, url.special_ ? detail::special_query_set : detail::query_set);
  };

  // 9. Keep running the following state machine by switching on state. If
  //    after a run pointer points to the EOF code point, go to the next step.
  //    Otherwise, increase pointer by 1 and continue with the state machine.
  for (;;) {
    // c: the code point pointer points to, or the EOF code point.
    const int c = p < n ? static_cast<unsigned char>(input[p]) : eof;

    switch (state) {
      // -> scheme start state, https://url.spec.whatwg.org/#scheme-start-state
      case State::scheme_start:
        // 1. If c is an ASCII alpha, append c, lowercased, to buffer, and set
        //    state to scheme state.
        if (is_ascii_alpha(c)) {
          buffer.push_back(ascii_lower(c));
          state = State::scheme;
        }
        // 2. Otherwise, if state override is not given, set state to no
        //    scheme state and decrease pointer by 1.
        else {
          state = State::no_scheme;
          --p;
        }
        break;

      // -> scheme state, https://url.spec.whatwg.org/#scheme-state
      case State::scheme:
        // 1. If c is an ASCII alphanumeric, U+002B (+), U+002D (-), or U+002E
        //    (.), append c, lowercased, to buffer.
        if (is_scheme_byte(static_cast<unsigned char>(c))) {
          const size_t len = run_length(is_scheme_byte);
          for (size_t i = 0; i < len; ++i) buffer.push_back(ascii_lower(input[p + i]));
          p += static_cast<ptrdiff_t>(len) - 1;
        }
        // 2. Otherwise, if c is U+003A (:), then:
        else if (c == ':') {
          // 2. Set url's scheme to buffer.
          url.scheme_ = buffer;
          // 4. Set buffer to the empty string.
          buffer.clear();
          // NOTE: Whether url is special is kept with the scheme.
          url.special_ = is_special_scheme(url.scheme_);
          // 5. If url's scheme is "file", then: 2. set state to file state.
          if (url.scheme_ == "file") {
            state = State::file;
          }
          // 6. Otherwise, if url is special, base is non-null, and base's
          //    scheme is url's scheme: 2. set state to special relative or
          //    authority state.
          else if (url.special_ && base != nullptr && base->scheme_ == url.scheme_) {
            state = State::special_relative_or_authority;
          }
          // 7. Otherwise, if url is special, set state to special authority
          //    slashes state.
          else if (url.special_) {
            state = State::special_authority_slashes;
          }
          // 8. Otherwise, if remaining starts with an U+002F (/), set state
          //    to path or authority state and increase pointer by 1.
          else if (remaining().starts_with('/')) {
            state = State::path_or_authority;
            ++p;
          }
          // 9. Otherwise, set url's path to the empty string and set state to
          //    opaque path state.
          else {
            url.opaque_path_ = true;
            state = State::opaque_path;
          }
        }
        // 3. Otherwise, if state override is not given, set buffer to the
        //    empty string, state to no scheme state, and start over (from the
        //    first code point in input).
        else {
          buffer.clear();
          state = State::no_scheme;
          p = -1;
        }
        break;

      // -> no scheme state, https://url.spec.whatwg.org/#no-scheme-state
      case State::no_scheme:
        // 1. If base is null, or base has an opaque path and c is not U+0023
        //    (#), missing-scheme-non-relative-URL validation error, return
        //    failure.
        if (base == nullptr || (base->opaque_path_ && c != '#')) return failure();
        // 2. Otherwise, if base has an opaque path and c is U+0023 (#), set
        //    url's scheme to base's scheme, url's path to base's path, url's
        //    query to base's query, url's fragment to the empty string, and
        //    set state to fragment state.
        if (base->opaque_path_) {
          url.scheme_ = base->scheme_;
          url.special_ = base->special_;
          url.path_ = base->path_;
          url.opaque_path_ = true;
          copy_query(url, *base);
          url.has_fragment_ = true;
          state = State::fragment;
        }
        // 3. Otherwise, if base's scheme is not "file", set state to relative
        //    state and decrease pointer by 1.
        else if (base->scheme_ != "file") {
          state = State::relative;
          --p;
        }
        // 4. Otherwise, set state to file state and decrease pointer by 1.
        else {
          state = State::file;
          --p;
        }
        break;

      // -> special relative or authority state,
      //    https://url.spec.whatwg.org/#special-relative-or-authority-state
      case State::special_relative_or_authority:
        // 1. If c is U+002F (/) and remaining starts with U+002F (/), then set
        //    state to special authority ignore slashes state and increase
        //    pointer by 1.
        if (c == '/' && remaining().starts_with('/')) {
          state = State::special_authority_ignore_slashes;
          ++p;
        }
        // 2. Otherwise, special-scheme-missing-following-solidus validation
        //    error, set state to relative state and decrease pointer by 1.
        else {
          state = State::relative;
          --p;
        }
        break;

      // -> path or authority state, https://url.spec.whatwg.org/#path-or-authority-state
      case State::path_or_authority:
        // 1. If c is U+002F (/), then set state to authority state.
        if (c == '/') {
          state = State::authority;
        }
        // 2. Otherwise, set state to path state, and decrease pointer by 1.
        else {
          state = State::path;
          --p;
        }
        break;

      // -> relative state, https://url.spec.whatwg.org/#relative-state
      case State::relative:
        // 1. Assert: base's scheme is not "file".
        // 2. Set url's scheme to base's scheme.
        url.scheme_ = base->scheme_;
        url.special_ = base->special_;
        // 3. If c is U+002F (/), then set state to relative slash state.
        // 4. Otherwise, if url is special and c is U+005C (\),
        //    invalid-reverse-solidus validation error, set state to relative
        //    slash state.
        if (c == '/' || (url.special_ && c == '\\')) {
          state = State::relative_slash;
        }
        // 5. Otherwise:
        else {
          // 1. Set url's username to base's username, url's password to
          //    base's password, url's host to base's host, url's port to
          //    base's port, url's path to a clone of base's path, and url's
          //    query to base's query.
          copy_authority(url, *base);
          url.path_ = base->path_;
          copy_query(url, *base);
          // 2. If c is U+003F (?), then set url's query to the empty string,
          //    and state to query state.
          if (c == '?') {
            url.has_query_ = true;
            url.query_.clear();
            state = State::query;
          }
          // 3. Otherwise, if c is U+0023 (#), set url's fragment to the empty
          //    string and state to fragment state.
          else if (c == '#') {
            url.has_fragment_ = true;
            state = State::fragment;
          }
          // 4. Otherwise, if c is not the EOF code point:
          else if (c != eof) {
            // 1. Set url's query to null.
            url.has_query_ = false;
            url.query_.clear();
            // 2. Shorten url's path.
            shorten_path(url);
            // 3. Set state to path state and decrease pointer by 1.
            state = State::path;
            --p;
          }
        }
        break;

      // -> relative slash state, https://url.spec.whatwg.org/#relative-slash-state
      case State::relative_slash:
        // 1. If url is special and c is U+002F (/) or U+005C (\), then: 2. Set
        //    state to special authority ignore slashes state.
        if (url.special_ && (c == '/' || c == '\\')) {
          state = State::special_authority_ignore_slashes;
        }
        // 2. Otherwise, if c is U+002F (/), then set state to authority
        //    state.
        else if (c == '/') {
          state = State::authority;
        }
        // 3. Otherwise, set url's username to base's username, url's password
        //    to base's password, url's host to base's host, url's port to
        //    base's port, state to path state, and then, decrease pointer by
        //    1.
        else {
          copy_authority(url, *base);
          state = State::path;
          --p;
        }
        break;

      // -> special authority slashes state,
      //    https://url.spec.whatwg.org/#special-authority-slashes-state
      case State::special_authority_slashes:
        // DEVIATION: Both steps set the same state, so it is set first.
        state = State::special_authority_ignore_slashes;
        // 1. If c is U+002F (/) and remaining starts with U+002F (/), then set
        //    state to special authority ignore slashes state and increase
        //    pointer by 1.
        if (c == '/' && remaining().starts_with('/')) {
          ++p;
        }
        // 2. Otherwise, special-scheme-missing-following-solidus validation
        //    error, set state to special authority ignore slashes state and
        //    decrease pointer by 1.
        else {
          --p;
        }
        break;

      // -> special authority ignore slashes state,
      //    https://url.spec.whatwg.org/#special-authority-ignore-slashes-state
      case State::special_authority_ignore_slashes:
        // 1. If c is neither U+002F (/) nor U+005C (\), then set state to
        //    authority state and decrease pointer by 1.
        if (c != '/' && c != '\\') {
          state = State::authority;
          --p;
        }
        // 2. Otherwise, special-scheme-missing-following-solidus validation
        //    error.
        break;

      // -> authority state, https://url.spec.whatwg.org/#authority-state
      case State::authority: {
        // DEVIATION: The authority, host and port states take the whole
        // authority in one go; see parse_authority().
        const size_t length = authority_length(rest(), url.special_);
        if (!parse_authority(url, input.substr(static_cast<size_t>(p), length))) return failure();
        // Set state to path start state and decrease pointer by 1 (port state
        // step 2.3; host state steps 3 and 3.5 when there is no port): the
        // pointer goes to the last byte of the authority, so that the next
        // run starts right after it.
        state = State::path_start;
        p += static_cast<ptrdiff_t>(length) - 1;
        break;
      }

      // -> file state, https://url.spec.whatwg.org/#file-state
      case State::file:
        // 1. Set url's scheme to "file".
        url.scheme_ = "file";
        url.special_ = true;
        // 2. Set url's host to the empty string.
        url.host_.clear();
        url.host_kind_ = HostKind::empty;
        // 3. If c is U+002F (/) or U+005C (\), then: 2. Set state to file
        //    slash state.
        if (c == '/' || c == '\\') {
          state = State::file_slash;
        }
        // 4. Otherwise, if base is non-null and base's scheme is "file":
        else if (base != nullptr && base->scheme_ == "file") {
          // 1. Set url's host to base's host, url's path to a clone of base's
          //    path, and url's query to base's query.
          url.host_ = base->host_;
          url.host_kind_ = base->host_kind_;
          url.path_ = base->path_;
          copy_query(url, *base);
          // 2. If c is U+003F (?), then set url's query to the empty string
          //    and state to query state.
          if (c == '?') {
            url.has_query_ = true;
            url.query_.clear();
            state = State::query;
          }
          // 3. Otherwise, if c is U+0023 (#), set url's fragment to the empty
          //    string and state to fragment state.
          else if (c == '#') {
            url.has_fragment_ = true;
            state = State::fragment;
          }
          // 4. Otherwise, if c is not the EOF code point:
          else if (c != eof) {
            // 1. Set url's query to null.
            url.has_query_ = false;
            url.query_.clear();
            // 2.-3. The Windows drive letter case.
            shorten_path_unless_drive_letter(url, rest());
            // 4. Set state to path state and decrease pointer by 1.
            state = State::path;
            --p;
          }
        }
        // 5. Otherwise, set state to path state, and decrease pointer by 1.
        else {
          state = State::path;
          --p;
        }
        break;

      // -> file slash state, https://url.spec.whatwg.org/#file-slash-state
      case State::file_slash:
        // 1. If c is U+002F (/) or U+005C (\), then: 2. Set state to file host
        //    state.
        if (c == '/' || c == '\\') {
          state = State::file_host;
        }
        // 2. Otherwise:
        else {
          // 1. If base is non-null and base's scheme is "file", then:
          if (base != nullptr && base->scheme_ == "file") {
            // 1. Set url's host to base's host.
            url.host_ = base->host_;
            url.host_kind_ = base->host_kind_;
            // 2. The Windows drive letter case.
            keep_base_drive_letter(url, *base, rest());
          }
          // 2. Set state to path state, and decrease pointer by 1.
          state = State::path;
          --p;
        }
        break;

      // -> file host state, https://url.spec.whatwg.org/#file-host-state
      case State::file_host:
        // 1. If c is the EOF code point, U+002F (/), U+005C (\), U+003F (?),
        //    or U+0023 (#), then decrease pointer by 1 and then:
        if (c == eof || c == '/' || c == '\\' || c == '?' || c == '#') {
          --p;
          // 1. If state override is not given and buffer is a Windows drive
          //    letter, file-invalid-Windows-drive-letter-host validation
          //    error, set state to path state.
          // NOTE: "file://C:/": buffer is not reset; the path state takes it
          // up as the path's first segment.
          if (is_windows_drive_letter(buffer)) {
            state = State::path;
          }
          // 2. Otherwise, if buffer is the empty string, then:
          else if (buffer.empty()) {
            // 1. Set url's host to the empty string.
            url.host_.clear();
            url.host_kind_ = HostKind::empty;
            // 3. Set state to path start state.
            state = State::path_start;
          }
          // 3. Otherwise, run these steps:
          else {
            // 1.-4. Let host be the result of host parsing buffer with url is
            //    not special; if host is failure, return failure; if host is
            //    "localhost", set host to the empty string; set url's host to
            //    host.
            if (!set_host(url, buffer, true)) return failure();
            // 6. Set buffer to the empty string and state to path start state.
            buffer.clear();
            state = State::path_start;
          }
        }
        // 2. Otherwise, append c to buffer.
        else {
          buffer.push_back(static_cast<char>(c));
        }
        break;

      // -> path start state, https://url.spec.whatwg.org/#path-start-state
      case State::path_start:
        // NOTE: Not a step: the path gets its room once, for all of the
        // input up to a '?' or '#'.
        if (url.path_.capacity() < static_cast<size_t>(n - p)) {
          ptrdiff_t stop = p;
          while (stop < n && input[stop] != '?' && input[stop] != '#') ++stop;
          url.path_.reserve(static_cast<size_t>(stop - p) + 1);
        }
        // 1. If url is special, then:
        if (url.special_) {
          // 2. Set state to path state.
          state = State::path;
          // 3. If c is neither U+002F (/) nor U+005C (\), then decrease
          //    pointer by 1.
          if (c != '/' && c != '\\') --p;
        }
        // 2. Otherwise, if state override is not given and c is U+003F (?),
        //    set url's query to the empty string and state to query state.
        else if (c == '?') {
          url.has_query_ = true;
          state = State::query;
        }
        // 3. Otherwise, if state override is not given and c is U+0023 (#),
        //    set url's fragment to the empty string and state to fragment
        //    state.
        else if (c == '#') {
          url.has_fragment_ = true;
          state = State::fragment;
        }
        // 4. Otherwise, if c is not the EOF code point:
        else if (c != eof) {
          // 1. Set state to path state.
          state = State::path;
          // 2. If c is not U+002F (/), then decrease pointer by 1.
          if (c != '/') --p;
        }
        break;

      // -> path state, https://url.spec.whatwg.org/#path-state
      case State::path:
        // 1. If one of the following is true: c is the EOF code point or
        //    U+002F (/); url is special and c is U+005C (\); state override is
        //    not given and c is U+003F (?) or U+0023 (#); then:
        if (c == eof || c == '/' || (url.special_ && c == '\\') || c == '?' || c == '#') {
          const bool slash = c == '/' || (url.special_ && c == '\\');
          // 2. If buffer is a double-dot URL path segment, then:
          if (is_double_dot(buffer)) {
            // 1. Shorten url's path.
            shorten_path(url);
            // 2. If neither c is U+002F (/), nor url is special and c is
            //    U+005C (\), append the empty string to url's path.
            if (!slash) url.path_.push_back('/');
          }
          // 3. Otherwise, if buffer is a single-dot URL path segment and if
          //    neither c is U+002F (/), nor url is special and c is U+005C
          //    (\), append the empty string to url's path.
          else if (is_single_dot(buffer)) {
            if (!slash) url.path_.push_back('/');
          }
          // 4. Otherwise, if buffer is not a single-dot URL path segment,
          //    then:
          else {
            // 1. The Windows drive letter case.
            normalize_drive_letter(url, buffer);
            // 2. Append buffer to url's path.
            url.path_.push_back('/');
            url.path_ += buffer;
          }
          // 5. Set buffer to the empty string.
          buffer.clear();
          // 6. If c is U+003F (?), then set url's query to the empty string
          //    and state to query state.
          if (c == '?') {
            url.has_query_ = true;
            state = State::query;
          }
          // 7. If c is U+0023 (#), then set url's fragment to the empty string
          //    and state to fragment state.
          else if (c == '#') {
            url.has_fragment_ = true;
            state = State::fragment;
          }
        }
        // 2. Otherwise, run these steps: 3. UTF-8 percent-encode c using the
        //    path percent-encode set and append the result to buffer.
        else if (const size_t len = run_length(is_plain_path_byte); len > 1) {
          take_run(buffer, len);
        } else {
          append_encoded(buffer, static_cast<unsigned char>(c), detail::path_set);
        }
        break;

      // -> opaque path state, https://url.spec.whatwg.org/#cannot-be-a-base-url-path-state
      //    (the section keeps the state's former name in its link)
      case State::opaque_path:
        // 1. If c is U+003F (?), then set url's query to the empty string and
        //    state to query state.
        if (c == '?') {
          url.has_query_ = true;
          state = State::query;
        }
        // 2. Otherwise, if c is U+0023 (#), then set url's fragment to the
        //    empty string and state to fragment state.
        else if (c == '#') {
          url.has_fragment_ = true;
          state = State::fragment;
        }
        // 3. Otherwise, if c is U+0020 SPACE:
        else if (c == ' ') {
          // 1. If remaining starts with U+003F (?) or U+0023 (#), then append
          //    "%20" to url's path.
          // NOTE: So that removing the query or fragment later cannot leave
          // a trailing space.
          const std::string_view after = remaining();
          if (after.starts_with('?') || after.starts_with('#')) {
            url.path_ += "%20";
          }
          // 2. Otherwise, append U+0020 SPACE to url's path.
          else {
            url.path_.push_back(' ');
          }
        }
        // 4. Otherwise, if c is not the EOF code point: 3. UTF-8
        //    percent-encode c using the C0 control percent-encode set and
        //    append the result to url's path.
        else if (const size_t len = run_length(is_plain_opaque_path_byte); len > 1) {
          take_run(url.path_, len);
        } else if (c != eof) {
          append_encoded(url.path_, static_cast<unsigned char>(c), detail::c0_control_set);
        }
        break;

      // -> query state, https://url.spec.whatwg.org/#query-state
      case State::query:
        // DEVIATION: The Standard gathers the query in buffer and
        // percent-encodes it when the query ends (2.2), because an encoder
        // other than UTF-8 may keep state between code points. With UTF-8
        // each code point is encoded on its own, so the bytes go to url's
        // query at once, and the query gets its room once.
        if (url.query_.empty() && url.query_.capacity() < static_cast<size_t>(n - p)) {
          url.query_.reserve(static_cast<size_t>(n - p));
        }
        // 2. If one of the following is true: state override is not given
        //    and c is U+0023 (#); c is the EOF code point; then: 4. If c is
        //    U+0023 (#), then set url's fragment to the empty string and
        //    state to fragment state.
        if (c == '#') {
          url.has_fragment_ = true;
          state = State::fragment;
        }
        // 3. Otherwise, if c is not the EOF code point: 3. Append c to buffer
        //    (2.1-2: percent-encoded with the special-query percent-encode
        //    set if url is special, otherwise the query percent-encode set).
        else if (c != eof) {
          const auto set = url.special_ ? detail::special_query_set : detail::query_set;
          const size_t len = run_length(is_plain_query_byte);
          if (len > 1) {
            take_run(url.query_, len);
          } else {
            append_encoded(url.query_, static_cast<unsigned char>(c), set);
          }
        }
        break;

      // -> fragment state, https://url.spec.whatwg.org/#fragment-state
      case State::fragment:
        // 1. If c is not the EOF code point, then: 3. UTF-8 percent-encode c
        //    using the fragment percent-encode set and append the result to
        //    url's fragment.
        if (c != eof) {
          const size_t len = run_length(is_plain_fragment_byte);
          if (len > 1) {
            take_run(url.fragment_, len);
          } else {
            append_encoded(url.fragment_, static_cast<unsigned char>(c), detail::fragment_set);
          }
        }
        break;
    }

    if (p >= n) break;
    ++p;
  }
  // 10. Return url.
  return result;
}

std::optional<Url> parse(std::string_view input, const Url* base) {
  return Parser::run(input, base);
}

}  // namespace brindle::url
