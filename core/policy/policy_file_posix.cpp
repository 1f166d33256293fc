#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <system_error>

#include "core/errors/status.hpp"
#include "core/policy/policy_file.hpp"
#include "core/policy/trusted_file.hpp"
#include "core/store/path_text.hpp"

#ifndef BRINDLE_POLICY_DIR
#define BRINDLE_POLICY_DIR "/etc/brindle"
#endif

namespace brindle::policy {

namespace {

TrustedFile untrusted(std::string reason) {
  return {TrustedFile::Outcome::untrusted, {}, std::move(reason)};
}

TrustedFile unreadable(const std::string& what, int err) {
  return {TrustedFile::Outcome::unreadable, {},
          what + " cannot be read (" + std::generic_category().message(err) + ")"};
}

// Root-owned and writable by root only: who else could write it could set
// the children's sites and the parent PIN on every account.
Status untrusted_by(const struct stat& st, const std::string& what) {
  if (st.st_uid != 0) return what + " is not owned by root";
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return what + " can be written by users other than root";
  return std::nullopt;
}

struct Closer {
  int fd;
  ~Closer() {
    if (fd >= 0) ::close(fd);
  }
};

// A file in root's folder that the user cannot open, judged by what the
// folder says of it: root's own file is root's mistake (the file or the
// folder shut the user out); anything else is not trusted as before.
TrustedFile judged_unopened(int dir, const std::filesystem::path& folder,
                            const std::filesystem::path& file, int err) {
  struct stat st {};
  if (::fstatat(dir, file.filename().c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return {};
    return unreadable("the folder " + path_text(folder), errno);
  }
  if (S_ISLNK(st.st_mode)) return untrusted(path_text(file) + " is a link");
  if (!S_ISREG(st.st_mode)) return untrusted(path_text(file) + " is not a regular file");
  if (auto why = untrusted_by(st, path_text(file))) return untrusted(*why);
  return unreadable(path_text(file), err);
}

}  // namespace

std::filesystem::path system_policy_file() {
  return std::filesystem::path(BRINDLE_POLICY_DIR) / kFileName;
}

TrustedFile read_trusted_file(const std::filesystem::path& file, std::uintmax_t max_bytes) {
  const std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
  // O_PATH: the folder is judged and looked into without reading its list,
  // so one that others may pass through but not list serves as well.
  const int dir = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir < 0) {
    const int err = errno;
    if (err == ENOENT) return {};
    // A link to a folder, opened as a folder without following, says ENOTDIR.
    struct stat st {};
    if ((err == ELOOP || err == ENOTDIR) && ::lstat(folder.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
      return untrusted(path_text(folder) + " is a link");
    }
    if (err == ENOTDIR) return untrusted(path_text(folder) + " is not a folder");
    // Not even the folder's owner is known.
    return untrusted(path_text(folder) + " cannot be read (" + std::generic_category().message(err) + ")");
  }
  const Closer dir_closer{dir};
  const int fd = ::openat(dir, file.filename().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  const int open_error = errno;
  if (fd < 0 && open_error == ENOENT) return {};
  if (fd < 0 && open_error == ELOOP) return untrusted(path_text(file) + " is a link");
  const Closer file_closer{fd};
  struct stat st {};
  if (::fstat(dir, &st) != 0) {
    return untrusted("the folder " + path_text(folder) + " cannot be read (" +
                     std::generic_category().message(errno) + ")");
  }
  if (auto why = untrusted_by(st, "the folder " + path_text(folder))) return untrusted(*why);
  if (fd < 0) return judged_unopened(dir, folder, file, open_error);
  if (::fstat(fd, &st) != 0) return unreadable(path_text(file), errno);
  if (!S_ISREG(st.st_mode)) return untrusted(path_text(file) + " is not a regular file");
  if (auto why = untrusted_by(st, path_text(file))) return untrusted(*why);
  const TrustedFile too_large{TrustedFile::Outcome::too_large, {}, {}};
  if (static_cast<std::uintmax_t>(st.st_size) > max_bytes) return too_large;
  std::string text;
  char buffer[64 * 1024];
  while (text.size() <= max_bytes) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return unreadable(path_text(file), errno);
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  if (text.size() > max_bytes) return too_large;
  return {TrustedFile::Outcome::read, std::move(text), {}};
}

}  // namespace brindle::policy
