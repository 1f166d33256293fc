#include "core/store/durable_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

namespace brindle {

namespace {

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

// Writes and flushes a whole file; closes it in any case.
bool write_and_flush(int fd, std::string_view text) {
  bool ok = write_all(fd, text) && ::fsync(fd) == 0;
  if (::close(fd) != 0) ok = false;
  return ok;
}

// Random part of a temporary file's name, as mkostemps fills it in.
constexpr std::string_view kRandomPart = "XXXXXX";
constexpr std::string_view kTemporaryEnding = ".tmp";

bool is_random_part(std::string_view text) {
  if (text.size() != kRandomPart.size()) return false;
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
}

// "<name>.XXXXXX.tmp" as our writes name their temporary files, or the
// legacy name.
bool is_our_temporary(std::string_view name, const std::filesystem::path& target,
                      std::string_view legacy) {
  if (!legacy.empty() && name == legacy) return true;
  const std::string prefix = target.filename().native() + '.';
  if (!name.starts_with(prefix) || !name.ends_with(kTemporaryEnding)) return false;
  name.remove_prefix(prefix.size());
  name.remove_suffix(kTemporaryEnding.size());
  return is_random_part(name);
}

// Removes temporary files that writes left behind when they never finished.
// Only regular files of our naming whose last write is old enough that no
// write can still be under way; a link is never followed nor removed.
void remove_stale_temporaries(const std::filesystem::path& target, std::string_view legacy) {
  const std::filesystem::path folder = target.parent_path();
  const auto now = std::filesystem::file_time_type::clock::now();
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::filesystem::path& file = it->path();
    if (!is_our_temporary(file.filename().native(), target, legacy)) continue;
    std::error_code file_ec;  // a file gone meanwhile is no reason to stop
    const auto status = std::filesystem::symlink_status(file, file_ec);
    if (!std::filesystem::is_regular_file(status)) continue;
    const auto written = std::filesystem::last_write_time(file, file_ec);
    if (file_ec || now - written < kStaleTemporaryAge) continue;
    std::filesystem::remove(file, file_ec);  // removes the name, never follows it
  }
}

// A copy run as root (by an administrator, say) gives the replacement the
// owner and group of the file it replaces; a root-owned file would lock its
// user out of their own file. Anyone else can only write files of their
// own, and does.
bool keep_owner(int fd, const std::filesystem::path& path) {
  if (::geteuid() != 0) return true;
  struct stat old {};
  if (::stat(path.c_str(), &old) != 0) return errno == ENOENT;
  if (old.st_uid == ::geteuid() && old.st_gid == ::getegid()) return true;
  return ::fchown(fd, old.st_uid, old.st_gid) == 0;
}

}  // namespace

bool sync_folder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  // Some file systems cannot sync a folder at all; the rename stands.
  const bool ok = ::fsync(fd) == 0 || errno == EINVAL;
  ::close(fd);
  return ok;
}

bool replace_file_durably(const std::filesystem::path& path, std::string_view text,
                          std::string_view legacy_temporary) {
  std::error_code ec;
  const std::filesystem::path folder = path.parent_path();
  std::filesystem::create_directories(folder, ec);
  if (ec) return false;
  remove_stale_temporaries(path, legacy_temporary);
  // A name of its own, created exclusively, so that another copy of the
  // program writing at the same moment never writes into our file, and a
  // leftover or a link of that name can neither block nor redirect us.
  // Owner-only (0600): the settings file holds the PIN hash, and a short PIN
  // is cheap to guess from its hash.
  std::string tmp = path.native() + '.';
  tmp += kRandomPart;
  tmp += kTemporaryEnding;
  const int fd = ::mkostemps(tmp.data(), static_cast<int>(kTemporaryEnding.size()),
                             O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  if (!keep_owner(fd, path)) {
    ::close(fd);
    ::unlink(tmp.c_str());
    return false;
  }
  if (!write_and_flush(fd, text) || ::rename(tmp.c_str(), path.c_str()) != 0) {
    ::unlink(tmp.c_str());
    return false;
  }
  return sync_folder(folder);
}

}  // namespace brindle
