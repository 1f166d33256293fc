// The basic URL parser: the URL Standard's state machine, walked in order.
// It works on UTF-8 bytes. Every byte the states look at is ASCII, and
// non-ASCII bytes are percent-encoded by every set, so bytes behave exactly
// like the code points the Standard talks about.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/text/utf8.hpp"
#include "core/url/host.hpp"
#include "core/url/percent_encode.hpp"
#include "core/url/url.hpp"

namespace brindle::url {
namespace {

using detail::append_encoded;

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

bool is_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
char to_lower(int c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c); }

bool is_special_scheme(std::string_view s) {
  return s == "http" || s == "https" || s == "ws" || s == "wss" || s == "ftp" || s == "file";
}

std::optional<uint16_t> default_port(std::string_view s) {
  if (s == "http" || s == "ws") return 80;
  if (s == "https" || s == "wss") return 443;
  if (s == "ftp") return 21;
  return std::nullopt;
}

// "C:" or "C|".
bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

bool starts_with_windows_drive_letter(std::string_view s) {
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
  if (s.size() == 2) return true;
  const char c = s[2];
  return c == '/' || c == '\\' || c == '?' || c == '#';
}

bool is_normalized_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_alpha(s[0]) && s[1] == ':';
}

bool equals_ignoring_case(std::string_view a, std::string_view lower) {
  if (a.size() != lower.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (to_lower(static_cast<unsigned char>(a[i])) != lower[i]) return false;
  }
  return true;
}

bool is_single_dot(std::string_view s) { return s == "." || equals_ignoring_case(s, "%2e"); }

bool is_double_dot(std::string_view s) {
  return s == ".." || equals_ignoring_case(s, ".%2e") || equals_ignoring_case(s, "%2e.") ||
         equals_ignoring_case(s, "%2e%2e");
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
};

// Drops the last path segment, except a lone drive letter in a file URL.
void Parser::shorten_path(Url& url) {
  std::string& path = url.path_;
  if (url.scheme_ == "file" && path.size() == 3 && path[0] == '/' &&
      is_normalized_windows_drive_letter(std::string_view(path).substr(1))) {
    return;
  }
  const size_t slash = path.rfind('/');
  if (slash != std::string::npos) path.resize(slash);
}

bool Parser::set_host(Url& url, std::string_view text, bool is_file) {
  auto host = detail::parse_host(text, !url.special_);
  if (!host) return false;
  // An empty opaque host is the empty host, and file URLs treat
  // "localhost" as no host at all.
  if ((host->kind == HostKind::opaque && host->text.empty()) ||
      (is_file && host->text == "localhost")) {
    host->kind = HostKind::empty;
    host->text.clear();
  }
  url.host_kind_ = host->kind;
  url.host_ = std::move(host->text);
  return true;
}

std::optional<Url> Parser::run(std::string_view raw, const Url* base) {
  // Built in place and returned by name, so no Url is moved on return.
  std::optional<Url> result(std::in_place);
  Url& url = *result;
  const auto failure = [&result]() -> std::optional<Url>& {
    result.reset();
    return result;
  };

  // Trim C0 controls and spaces, drop tabs and newlines anywhere, and
  // replace ill-formed UTF-8 with U+FFFD.
  size_t begin = 0, end = raw.size();
  while (begin < end && static_cast<unsigned char>(raw[begin]) <= 0x20) ++begin;
  while (end > begin && static_cast<unsigned char>(raw[end - 1]) <= 0x20) --end;
  std::string_view input = raw.substr(begin, end - begin);
  std::string cleaned;
  const ByteScan scan = scan_bytes(input);
  if (scan.has_tab_or_newline) {
    cleaned.reserve(input.size());
    for (char ch : input) {
      if (ch != '\t' && ch != '\n' && ch != '\r') cleaned.push_back(ch);
    }
    input = cleaned;
  }
  if (scan.has_non_ascii && !utf8::is_valid(input)) {
    std::string repaired = utf8::repair(input);
    cleaned = std::move(repaired);
    input = cleaned;
  }

  std::string buffer;
  State state = State::scheme_start;
  const auto n = static_cast<ptrdiff_t>(input.size());

  for (ptrdiff_t p = 0;;) {
    const int c = p < n ? static_cast<unsigned char>(input[p]) : eof;
    // What follows the current code point.
    const auto remaining = [&]() -> std::string_view {
      return p + 1 <= n ? input.substr(static_cast<size_t>(p + 1)) : std::string_view{};
    };
    // Length of the run from p on of bytes that keep(byte) accepts. States
    // take such runs in one go; they are what the step would do byte by
    // byte anyway.
    const auto run_length = [&](auto keep) -> size_t {
      ptrdiff_t q = p;
      while (q < n && keep(static_cast<unsigned char>(input[q]))) ++q;
      return static_cast<size_t>(q - p);
    };
    const auto take_run = [&](std::string& into, size_t len) {
      into.append(input.data() + p, len);
      p += static_cast<ptrdiff_t>(len) - 1;
    };
    const auto rest = [&]() -> std::string_view {
      return p <= n ? input.substr(static_cast<size_t>(p)) : std::string_view{};
    };

    switch (state) {
      case State::scheme_start:
        if (is_alpha(c)) {
          buffer.push_back(to_lower(c));
          state = State::scheme;
        } else {
          state = State::no_scheme;
          --p;
        }
        break;

      case State::scheme:
        if (is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.') {
          const size_t len = run_length([](unsigned char b) {
            return is_alpha(b) || is_digit(b) || b == '+' || b == '-' || b == '.';
          });
          for (size_t i = 0; i < len; ++i) buffer.push_back(to_lower(input[p + i]));
          p += static_cast<ptrdiff_t>(len) - 1;
        } else if (c == ':') {
          url.scheme_ = buffer;
          buffer.clear();
          url.special_ = is_special_scheme(url.scheme_);
          if (url.scheme_ == "file") {
            state = State::file;
          } else if (url.special_ && base != nullptr && base->scheme_ == url.scheme_) {
            state = State::special_relative_or_authority;
          } else if (url.special_) {
            state = State::special_authority_slashes;
          } else if (remaining().starts_with('/')) {
            state = State::path_or_authority;
            ++p;
          } else {
            url.opaque_path_ = true;
            state = State::opaque_path;
          }
        } else {
          // Not a scheme after all: start over without one.
          buffer.clear();
          state = State::no_scheme;
          p = -1;
        }
        break;

      case State::no_scheme:
        if (base == nullptr || (base->opaque_path_ && c != '#')) return failure();
        if (base->opaque_path_) {
          // Only a fragment can be added to an opaque-path base.
          url.scheme_ = base->scheme_;
          url.special_ = base->special_;
          url.path_ = base->path_;
          url.opaque_path_ = true;
          copy_query(url, *base);
          url.has_fragment_ = true;
          state = State::fragment;
        } else if (base->scheme_ != "file") {
          state = State::relative;
          --p;
        } else {
          state = State::file;
          --p;
        }
        break;

      case State::special_relative_or_authority:
        if (c == '/' && remaining().starts_with('/')) {
          state = State::special_authority_ignore_slashes;
          ++p;
        } else {
          state = State::relative;
          --p;
        }
        break;

      case State::path_or_authority:
        if (c == '/') {
          state = State::authority;
        } else {
          state = State::path;
          --p;
        }
        break;

      case State::relative:
        url.scheme_ = base->scheme_;
        url.special_ = base->special_;
        if (c == '/' || (url.special_ && c == '\\')) {
          state = State::relative_slash;
        } else {
          copy_authority(url, *base);
          url.path_ = base->path_;
          copy_query(url, *base);
          if (c == '?') {
            url.has_query_ = true;
            url.query_.clear();
            state = State::query;
          } else if (c == '#') {
            url.has_fragment_ = true;
            state = State::fragment;
          } else if (c != eof) {
            url.has_query_ = false;
            url.query_.clear();
            shorten_path(url);
            state = State::path;
            --p;
          }
        }
        break;

      case State::relative_slash:
        if (url.special_ && (c == '/' || c == '\\')) {
          state = State::special_authority_ignore_slashes;
        } else if (c == '/') {
          state = State::authority;
        } else {
          copy_authority(url, *base);
          state = State::path;
          --p;
        }
        break;

      case State::special_authority_slashes:
        state = State::special_authority_ignore_slashes;
        if (c == '/' && remaining().starts_with('/')) {
          ++p;
        } else {
          --p;
        }
        break;

      case State::special_authority_ignore_slashes:
        if (c != '/' && c != '\\') {
          state = State::authority;
          --p;
        }
        break;

      case State::authority: {
        // The authority runs to the first '/', '?' or '#' ('\' too when
        // special). Up to its last '@' is userinfo (earlier '@'s are data,
        // and the userinfo set encodes them); the rest is host and port.
        ptrdiff_t stop = p;
        while (stop < n) {
          const char ch = input[stop];
          if (ch == '/' || ch == '?' || ch == '#' || (url.special_ && ch == '\\')) break;
          ++stop;
        }
        const std::string_view authority = input.substr(p, stop - p);
        std::string_view host_port = authority;
        if (const size_t at = authority.rfind('@'); at != std::string_view::npos) {
          const std::string_view userinfo = authority.substr(0, at);
          const size_t colon = userinfo.find(':');
          append_encoded(url.username_, userinfo.substr(0, colon), detail::userinfo_set);
          if (colon != std::string_view::npos) {
            append_encoded(url.password_, userinfo.substr(colon + 1), detail::userinfo_set);
          }
          host_port = authority.substr(at + 1);
          if (host_port.empty()) return failure();
        }
        // The host ends at the first ':' outside brackets.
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
        if (host_text.empty() && (url.special_ || colon != std::string_view::npos)) {
          return failure();
        }
        if (!set_host(url, host_text, false)) return failure();
        if (colon != std::string_view::npos && colon + 1 < host_port.size()) {
          uint32_t value = 0;
          for (const char d : host_port.substr(colon + 1)) {
            if (!is_digit(d)) return failure();
            value = value * 10 + static_cast<uint32_t>(d - '0');
            if (value > 65535) return failure();
          }
          const auto port = static_cast<uint16_t>(value);
          if (default_port(url.scheme_) != port) url.port_ = port;
        }
        state = State::path_start;
        p = stop - 1;
        break;
      }

      case State::file:
        url.scheme_ = "file";
        url.special_ = true;
        url.host_.clear();
        url.host_kind_ = HostKind::empty;
        if (c == '/' || c == '\\') {
          state = State::file_slash;
        } else if (base != nullptr && base->scheme_ == "file") {
          url.host_ = base->host_;
          url.host_kind_ = base->host_kind_;
          url.path_ = base->path_;
          copy_query(url, *base);
          if (c == '?') {
            url.has_query_ = true;
            url.query_.clear();
            state = State::query;
          } else if (c == '#') {
            url.has_fragment_ = true;
            state = State::fragment;
          } else if (c != eof) {
            url.has_query_ = false;
            url.query_.clear();
            // A drive letter here starts a new absolute path.
            if (!starts_with_windows_drive_letter(rest())) {
              shorten_path(url);
            } else {
              url.path_.clear();
            }
            state = State::path;
            --p;
          }
        } else {
          state = State::path;
          --p;
        }
        break;

      case State::file_slash:
        if (c == '/' || c == '\\') {
          state = State::file_host;
        } else {
          if (base != nullptr && base->scheme_ == "file") {
            url.host_ = base->host_;
            url.host_kind_ = base->host_kind_;
            // Keep the base's drive letter unless the input brings its own.
            if (!starts_with_windows_drive_letter(rest()) && !base->opaque_path_) {
              const std::string_view base_path = base->path_;
              const size_t next = base_path.find('/', 1);
              const std::string_view first =
                  base_path.empty() ? std::string_view{} : base_path.substr(1, next == std::string_view::npos ? next : next - 1);
              if (is_normalized_windows_drive_letter(first)) {
                url.path_ = '/';
                url.path_ += first;
              }
            }
          }
          state = State::path;
          --p;
        }
        break;

      case State::file_host:
        if (c == eof || c == '/' || c == '\\' || c == '?' || c == '#') {
          --p;
          if (is_windows_drive_letter(buffer)) {
            // "file://C:/" - the drive letter is the path's; the path state
            // picks the buffer up as it is.
            state = State::path;
          } else if (buffer.empty()) {
            url.host_.clear();
            url.host_kind_ = HostKind::empty;
            state = State::path_start;
          } else {
            if (!set_host(url, buffer, true)) return failure();
            buffer.clear();
            state = State::path_start;
          }
        } else {
          buffer.push_back(static_cast<char>(c));
        }
        break;

      case State::path_start:
        if (url.path_.capacity() < static_cast<size_t>(n - p)) {
          ptrdiff_t stop = p;
          while (stop < n && input[stop] != '?' && input[stop] != '#') ++stop;
          url.path_.reserve(static_cast<size_t>(stop - p) + 1);
        }
        if (url.special_) {
          state = State::path;
          if (c != '/' && c != '\\') --p;
        } else if (c == '?') {
          url.has_query_ = true;
          state = State::query;
        } else if (c == '#') {
          url.has_fragment_ = true;
          state = State::fragment;
        } else if (c != eof) {
          state = State::path;
          if (c != '/') --p;
        }
        break;

      case State::path:
        if (c == eof || c == '/' || (url.special_ && c == '\\') || c == '?' || c == '#') {
          const bool slash = c == '/' || (url.special_ && c == '\\');
          if (is_double_dot(buffer)) {
            shorten_path(url);
            if (!slash) url.path_.push_back('/');
          } else if (is_single_dot(buffer)) {
            if (!slash) url.path_.push_back('/');
          } else {
            if (url.scheme_ == "file" && url.path_.empty() && is_windows_drive_letter(buffer)) {
              buffer[1] = ':';
            }
            url.path_.push_back('/');
            url.path_ += buffer;
          }
          buffer.clear();
          if (c == '?') {
            url.has_query_ = true;
            state = State::query;
          } else if (c == '#') {
            url.has_fragment_ = true;
            state = State::fragment;
          }
        } else if (const size_t len = run_length([&](unsigned char b) {
                     return b != '/' && !(url.special_ && b == '\\') &&
                            !detail::in_encode_set(b, detail::path_set);  // holds ? and #
                   });
                   len > 1) {
          take_run(buffer, len);
        } else {
          append_encoded(buffer, static_cast<unsigned char>(c), detail::path_set);
        }
        break;

      case State::opaque_path:
        if (c == '?') {
          url.has_query_ = true;
          state = State::query;
        } else if (c == '#') {
          url.has_fragment_ = true;
          state = State::fragment;
        } else if (c == ' ') {
          // A space right before '?' or '#' is encoded, so that removing
          // the query or fragment later cannot leave a trailing space.
          const std::string_view after = remaining();
          if (after.starts_with('?') || after.starts_with('#')) {
            url.path_ += "%20";
          } else {
            url.path_.push_back(' ');
          }
        } else if (const size_t len = run_length([](unsigned char b) {
                     return b != '?' && b != '#' && b != ' ' &&
                            !detail::in_encode_set(b, detail::c0_control_set);
                   });
                   len > 1) {
          take_run(url.path_, len);
        } else if (c != eof) {
          append_encoded(url.path_, static_cast<unsigned char>(c), detail::c0_control_set);
        }
        break;

      case State::query:
        if (url.query_.empty() && url.query_.capacity() < static_cast<size_t>(n - p)) {
          url.query_.reserve(static_cast<size_t>(n - p));
        }
        if (c == '#') {
          url.has_fragment_ = true;
          state = State::fragment;
        } else if (c != eof) {
          const auto set = url.special_ ? detail::special_query_set : detail::query_set;
          const size_t len = run_length([set](unsigned char b) {
            return b != '#' && !detail::in_encode_set(b, set);
          });
          if (len > 1) {
            take_run(url.query_, len);
          } else {
            append_encoded(url.query_, static_cast<unsigned char>(c), set);
          }
        }
        break;

      case State::fragment:
        if (c != eof) {
          const size_t len = run_length(
              [](unsigned char b) { return !detail::in_encode_set(b, detail::fragment_set); });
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
  return result;
}

std::optional<Url> parse(std::string_view input, const Url* base) {
  return Parser::run(input, base);
}

}  // namespace brindle::url
