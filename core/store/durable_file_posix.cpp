#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "core/store/durable_file_platform.hpp"

namespace brindle::durable {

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

// Makes a rename in `folder` survive a power cut. File systems that cannot
// flush a folder count as done.
bool sync_folder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  // Some file systems cannot sync a folder at all; the rename stands.
  const bool ok = ::fsync(fd) == 0 || errno == EINVAL;
  ::close(fd);
  return ok;
}

}  // namespace

void remove_if_stale(const std::filesystem::path& file, std::chrono::minutes age) {
  std::error_code ec;  // a file gone meanwhile is no reason to stop
  const auto status = std::filesystem::symlink_status(file, ec);
  if (!std::filesystem::is_regular_file(status)) return;
  const auto written = std::filesystem::last_write_time(file, ec);
  if (ec || std::filesystem::file_time_type::clock::now() - written < age) return;
  std::filesystem::remove(file, ec);  // removes the name, never follows it
}

bool write_and_replace(const std::filesystem::path& path, std::string_view text) {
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
  return sync_folder(path.parent_path());
}

}  // namespace brindle::durable
