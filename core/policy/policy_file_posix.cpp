#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <system_error>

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

// Root-owned and writable by root only: who else could write it could set
// the children's sites and the parent PIN on every account.
std::optional<std::string> untrusted_by(const struct stat& st, const std::string& what) {
  if (st.st_uid != 0) return what + " is not owned by root";
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return what + " can be written by users other than root";
  return std::nullopt;
}

}  // namespace

std::filesystem::path system_policy_file() {
  return std::filesystem::path(BRINDLE_POLICY_DIR) / kFileName;
}

TrustedFile read_trusted_file(const std::filesystem::path& file, std::uintmax_t max_bytes) {
  const std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
  const auto failed = [](const std::filesystem::path& what, int err) {
    // A link to a folder, opened as a folder without following, says ENOTDIR.
    struct stat st {};
    if ((err == ELOOP || err == ENOTDIR) && ::lstat(what.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
      return untrusted(path_text(what) + " is a link");
    }
    if (err == ENOTDIR) return untrusted(path_text(what) + " is not a folder");
    return untrusted(path_text(what) + " cannot be read (" + std::generic_category().message(err) + ")");
  };
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir < 0) return errno == ENOENT ? TrustedFile{} : failed(folder, errno);
  const struct Closer {
    int fd;
    ~Closer() {
      if (fd >= 0) ::close(fd);
    }
  } dir_closer{dir};
  const int fd = ::openat(dir, file.filename().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? TrustedFile{} : failed(file, errno);
  const Closer file_closer{fd};
  struct stat st {};
  if (::fstat(dir, &st) != 0) return failed(folder, errno);
  if (auto why = untrusted_by(st, "the folder " + path_text(folder))) return untrusted(*why);
  if (::fstat(fd, &st) != 0) return failed(file, errno);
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
      return failed(file, errno);
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  if (text.size() > max_bytes) return too_large;
  return {TrustedFile::Outcome::read, std::move(text), {}};
}

}  // namespace brindle::policy
