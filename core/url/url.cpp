// Writing a parsed Url out: the URL serializer, the components as the
// JavaScript URL object gives them, and the origin. Steps are numbered as in
// parser.cpp. A Url keeps its host serialized and its path serialized ("/a/b"
// for the list « a, b »), so "serialized" below is the stored text.
#include "core/url/url.hpp"

namespace brindle::url {

std::string Url::ipv6_compressed() const {
  if (host_kind_ != HostKind::ipv6) return {};
  return host_.substr(1, host_.size() - 2);
}

// -> URL serializer, https://url.spec.whatwg.org/#concept-url-serializer
// (exclude fragment is always false).
std::string Url::href() const {
  std::string out;
  out.reserve(scheme_.size() + username_.size() + password_.size() + host_.size() +
              path_.size() + query_.size() + fragment_.size() + 16);
  // 1. Let output be url's scheme and U+003A (:) concatenated.
  out += scheme_;
  out += ':';
  // 2. If url's host is non-null:
  if (host_kind_ != HostKind::none) {
    // 1. Append "//" to output.
    out += "//";
    // 2. If url includes credentials, then:
    if (!username_.empty() || !password_.empty()) {
      // 1. Append url's username to output.
      out += username_;
      // 2. If url's password is not the empty string, then append U+003A (:),
      //    followed by url's password, to output.
      if (!password_.empty()) {
        out += ':';
        out += password_;
      }
      // 3. Append U+0040 (@) to output.
      out += '@';
    }
    // 3. Append url's host, serialized, to output.
    out += host_;
    // 4. If url's port is non-null, append U+003A (:) followed by url's
    //    port, serialized, to output.
    if (port_) {
      out += ':';
      out += std::to_string(*port_);
    }
  }
  // 3. If url's host is null, url does not have an opaque path, url's path's
  //    size is greater than 1, and url's path[0] is the empty string, then
  //    append U+002F (/) followed by U+002E (.) to output.
  // NOTE: with the path serialized, "size greater than 1 and path[0] empty"
  // is "starts with //".
  else if (!opaque_path_ && path_.starts_with("//")) {
    out += "/.";
  }
  // 4. Append the result of URL path serializing url to output.
  out += path_;
  // 5. If url's query is non-null, append U+003F (?), followed by url's
  //    query, to output.
  if (has_query_) {
    out += '?';
    out += query_;
  }
  // 6. If exclude fragment is false and url's fragment is non-null, then
  //    append U+0023 (#), followed by url's fragment, to output.
  if (has_fragment_) {
    out += '#';
    out += fragment_;
  }
  // 7. Return output.
  return out;
}

// -> host getter, https://url.spec.whatwg.org/#dom-url-host
std::string Url::host_and_port() const {
  // 2. If url's host is null, then return the empty string.
  // 3. If url's port is null, return url's host, serialized.
  // NOTE: a null host is stored as "", so both give host_.
  if (!port_) return host_;
  // 4. Return url's host, serialized, followed by U+003A (:) and url's port,
  //    serialized.
  return host_ + ':' + std::to_string(*port_);
}

// -> port getter, https://url.spec.whatwg.org/#dom-url-port
std::string Url::port() const { return port_ ? std::to_string(*port_) : std::string(); }

// -> search getter, https://url.spec.whatwg.org/#dom-url-search
std::string Url::search() const {
  // 1. If this's URL's query is either null or the empty string, then
  //    return the empty string.
  // 2. Return U+003F (?), followed by this's URL's query.
  return has_query_ && !query_.empty() ? '?' + query_ : std::string();
}

// -> hash getter, https://url.spec.whatwg.org/#dom-url-hash
std::string Url::hash() const {
  // 1. If this's URL's fragment is either null or the empty string, then
  //    return the empty string.
  // 2. Return U+0023 (#), followed by this's URL's fragment.
  return has_fragment_ && !fragment_.empty() ? '#' + fragment_ : std::string();
}

std::optional<std::string_view> Url::query() const {
  if (!has_query_) return std::nullopt;
  return std::string_view(query_);
}

std::optional<std::string_view> Url::fragment() const {
  if (!has_fragment_) return std::nullopt;
  return std::string_view(fragment_);
}

// -> origin, https://url.spec.whatwg.org/#concept-url-origin, serialized
// (https://html.spec.whatwg.org/multipage/browsers.html#ascii-serialisation-of-an-origin):
// "null" for an opaque origin.
std::string Url::origin() const {
  // "blob":
  if (scheme_ == "blob") {
    // 1. url's blob URL entry is always null here (there is no blob store).
    // 2. Let pathURL be the result of parsing the result of URL path
    //    serializing url.
    // 3. If pathURL is failure, then return a new opaque origin.
    if (const auto inner = parse(path_)) {
      // 4. If pathURL's scheme is "http", "https", or "file", then return
      //    pathURL's origin.
      // NOTE: a "file" URL's origin is opaque here, so only http(s) give a
      // tuple origin.
      if (inner->scheme_ == "http" || inner->scheme_ == "https") return inner->origin();
    }
    // 5. Return a new opaque origin.
    return "null";
  }
  // "ftp", "http", "https", "ws", "wss": return the tuple origin (url's
  // scheme, url's host, url's port, null).
  if (scheme_ == "http" || scheme_ == "https" || scheme_ == "ws" || scheme_ == "wss" ||
      scheme_ == "ftp") {
    std::string out = scheme_ + "://" + host_;
    if (port_) {
      out += ':';
      out += std::to_string(*port_);
    }
    return out;
  }
  // "file" and otherwise: return a new opaque origin.
  return "null";
}

}  // namespace brindle::url
