/*
 * Opens a file, checks on the open descriptor that it is a regular file within the limit, then
 * reads it to the end. Checking the descriptor and not the path means that the file examined is
 * the file read, even if the name is replaced meanwhile.
 */
#include "core/store/whole_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace brindle {

WholeFile read_whole_file(const std::filesystem::path& path, std::uintmax_t max_bytes) {
  const auto failed = [](std::string why) {
    return WholeFile{WholeFile::Outcome::failed, {}, std::move(why)};
  };
  const auto failed_with = [&failed](int err) {
    return failed(std::generic_category().message(err));
  };
  // Non-blocking, so that a pipe in the file's place cannot hold start-up.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    // A default WholeFile already means missing. ENOTDIR is not included, so a file where a folder
    // should be counts as failed.
    if (errno == ENOENT) return {};
    return failed_with(errno);
  }
  // Closes the descriptor on every return below.
  const struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) return failed_with(errno);
  if (S_ISDIR(st.st_mode)) return failed_with(EISDIR);
  if (!S_ISREG(st.st_mode)) return failed("not a regular file");
  const WholeFile too_large{WholeFile::Outcome::too_large, {}, {}};
  if (static_cast<std::uintmax_t>(st.st_size) > max_bytes) return too_large;
  std::string text;
  char buffer[64 * 1024];
  // The file may grow after fstat, so the limit is applied again here. With a limit of 100 bytes
  // and 150 now present, the read takes all 150, the loop ends and the result is too_large.
  while (text.size() <= max_bytes) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      // A signal interrupted the read before any data arrived; trying again loses nothing.
      if (errno == EINTR) continue;
      return failed_with(errno);
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  if (text.size() > max_bytes) return too_large;
  return {WholeFile::Outcome::read, std::move(text), {}};
}

}  // namespace brindle
