/*
 * Writes and reads the package through a POSIX descriptor that stays the caller's to close.
 * Writing goes on from the descriptor's position, while both readers start at offset 0 whatever
 * that position is, so a package can be read back without a seek. A failed call comes back as the
 * errno text, success as nullopt.
 */
#include "update/package_file.hpp"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

namespace brindle::update {
namespace {

int fd_of(PackageFile file) { return static_cast<int>(file.native); }

std::string errno_text() { return std::generic_category().message(errno); }

}  // namespace

Status write_all(PackageFile file, std::span<const char> data) {
  for (size_t done = 0; done < data.size();) {
    const ssize_t written = ::write(fd_of(file), data.data() + done, data.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return errno_text();
    // A write may take fewer bytes than asked; the next turn resumes after them.
    done += static_cast<size_t>(written);
  }
  return std::nullopt;
}

Status read_each_piece(
    PackageFile file, const std::function<void(std::span<const std::uint8_t>)>& each) {
  std::vector<std::uint8_t> block(size_t{1} << 16);
  for (off_t offset = 0;;) {
    const ssize_t n = ::pread(fd_of(file), block.data(), block.size(), offset);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno_text();
    if (n == 0) return std::nullopt;
    each({block.data(), static_cast<size_t>(n)});
    offset += n;
  }
}

Status read_mapped(
    PackageFile file, const std::function<void(std::span<const std::uint8_t>)>& use) {
  struct stat st {};
  if (::fstat(fd_of(file), &st) != 0) return errno_text();
  const size_t size = static_cast<size_t>(st.st_size);
  // mmap refuses a length of 0, so an empty file becomes an empty span.
  if (size == 0) {
    use({});
    return std::nullopt;
  }
  void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd_of(file), 0);
  if (mapped == MAP_FAILED) return errno_text();
  // The mapping must go even when the callback throws.
  try {
    use({static_cast<const std::uint8_t*>(mapped), size});
  } catch (...) {
    ::munmap(mapped, size);
    throw;
  }
  ::munmap(mapped, size);
  return std::nullopt;
}

}  // namespace brindle::update
