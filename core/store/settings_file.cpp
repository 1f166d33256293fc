#include "core/store/settings_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <system_error>
#include <vector>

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
    frame.slot = slot_for_key(frame.kind, name);
    if (frame.slot == Slot::unknown) return true;
    const unsigned bit = 1u << static_cast<unsigned>(frame.slot);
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
  // Member slots; sites/pin_hash/language at the top, name/url/domain in a site.
  enum class Slot : unsigned { first = 0, second = 1, third = 2, unknown = 3 };

  struct Frame {
    explicit Frame(Where w) : kind(w) {}
    Where kind;
    Slot slot = Slot::unknown;  // where the next value goes (objects)
    unsigned seen = 0;          // known keys met so far (objects)
    std::size_t index = 0;      // elements met so far (arrays)
    Site site;
  };

  static Slot slot_for_key(Where kind, const std::string& name) {
    const bool top = kind == Where::top_object;
    if (name == (top ? "sites" : "name")) return Slot::first;
    if (name == (top ? "pin_hash" : "url")) return Slot::second;
    if (name == (top ? "language" : "domain")) return Slot::third;
    return Slot::unknown;
  }

  // The slot that the next value fills, moving array positions on.
  std::optional<Slot> next_slot() {
    Frame& frame = frames_.back();
    switch (frame.kind) {
      case Where::top_object:
      case Where::site_object:
        return frame.slot;
      case Where::top_array:
      case Where::site_array:
        if (frame.index >= 3) return std::nullopt;  // more values than members
        return static_cast<Slot>(frame.index++);
      case Where::sites:
        ++frame.index;
        return Slot::first;
    }
    return std::nullopt;
  }

  bool scalar(Kind kind, std::string* value) {
    if (skip_depth_ > 0) return true;
    if (frames_.empty()) return false;  // the whole file must be an object or array
    const std::optional<Slot> slot = next_slot();
    if (!slot) return false;
    if (*slot == Slot::unknown) return true;
    Frame& frame = frames_.back();
    const bool top = frame.kind == Where::top_object || frame.kind == Where::top_array;
    if (frame.kind == Where::sites) return false;  // a site must be an object or array
    if (top) {
      if (*slot == Slot::first) return false;  // "sites" must be an array
      std::optional<std::string>& field =
          *slot == Slot::second ? data_.pin_hash : data_.language;
      if (kind == Kind::null) {
        field.reset();
      } else if (kind == Kind::string) {
        field = std::move(*value);
      } else {
        return false;
      }
      return true;
    }
    if (kind != Kind::string) return false;
    std::string& field = *slot == Slot::first    ? frame.site.name
                         : *slot == Slot::second ? frame.site.url
                                                 : frame.site.domain;
    field = std::move(*value);
    frame.seen |= 1u << static_cast<unsigned>(*slot);
    return true;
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
    const std::optional<Slot> slot = next_slot();
    if (!slot) return false;
    if (*slot == Slot::unknown) {
      skip_depth_ = 1;
      return true;
    }
    switch (frames_.back().kind) {
      case Where::top_object:
      case Where::top_array:
        if (*slot != Slot::first || !array) return false;  // only "sites" holds a container
        frames_.emplace_back(Where::sites);
        return true;
      case Where::sites:
        frames_.emplace_back(array ? Where::site_array : Where::site_object);
        return true;
      case Where::site_object:
      case Where::site_array:
        return false;  // site members are strings
    }
    return false;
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
  static constexpr char kHex[] = "0123456789abcdef";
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
          out += kHex[(c >> 4) & 0xF];
          out += kHex[c & 0xF];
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

bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Writes, flushes and closes the temporary file.
bool write_durably(const std::filesystem::path& file, std::string_view text) {
  // Owner-only: the file holds the PIN hash, and a short PIN is cheap to
  // guess from its hash.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = write_all(fd, text) && ::fsync(fd) == 0;
  if (::close(fd) != 0) ok = false;
  return ok;
}

// Makes a rename in `folder` survive a power cut.
bool sync_folder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  // Some file systems cannot sync a folder at all; the rename stands.
  const bool ok = ::fsync(fd) == 0 || errno == EINVAL;
  ::close(fd);
  return ok;
}

}  // namespace

Data parse_settings(std::string_view text) {
  // The parser would skip a byte-order mark silently; we treat it as not JSON.
  if (text.starts_with("\xEF\xBB\xBF")) return {};
  if (!utf8::is_valid(text)) return {};
  SettingsReader reader;
  const bool ok = nlohmann::json::sax_parse(text, &reader, nlohmann::json::input_format_t::json,
                                            /*strict=*/true, /*ignore_comments=*/false);
  if (!ok || !reader.complete()) return {};
  return reader.take();
}

Data load_settings(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return {};
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec || size > kMaxSettingsBytes) return {};
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad() || text.size() > kMaxSettingsBytes) return {};
  return parse_settings(text);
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
  out += "\n}";
  return out;
}

std::filesystem::path temporary_path(const std::filesystem::path& path) {
  std::filesystem::path tmp = path;
  tmp.replace_extension("tmp");
  return tmp;
}

bool save_settings(const std::filesystem::path& path, const Data& data) {
  std::error_code ec;
  const std::filesystem::path folder = path.parent_path();
  std::filesystem::create_directories(folder, ec);
  if (ec) return false;
  const std::string text = settings_text(data);
  const std::filesystem::path tmp = temporary_path(path);
  if (!write_durably(tmp, text)) return false;
  std::filesystem::rename(tmp, path, ec);
  if (ec) return false;
  return sync_folder(folder);
}

}  // namespace brindle

#include "core/commands/error_codes.hpp"

namespace brindle {

std::optional<std::string_view> save_store(const Store& store) {
  if (save_settings(store.path, store.data)) return std::nullopt;
  return errors::save_failed;
}

}  // namespace brindle
