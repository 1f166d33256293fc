/*
 * Writes and reads the package through a Windows HANDLE that stays the caller's to close. Writing
 * goes on from the handle's position, while both readers start at the beginning of the file. A
 * failed call comes back as the system's error text, success as nullopt.
 */
#include "update/package_file.hpp"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "update/windows_error.hpp"

namespace brindle::update {
namespace {

HANDLE handle_of(PackageFile file) { return reinterpret_cast<HANDLE>(file.native); }

std::string last_error_text() { return windows::error_text(GetLastError()); }

}  // namespace

Status write_all(PackageFile file, std::span<const char> data) {
  for (size_t done = 0; done < data.size();) {
    // WriteFile counts in 32 bits, so larger data goes in steps of at most 1 GiB: 2.5 GiB takes at
    // least three calls.
    const DWORD piece = static_cast<DWORD>(std::min<size_t>(data.size() - done, 1u << 30));
    DWORD written = 0;
    if (!WriteFile(handle_of(file), data.data() + done, piece, &written, nullptr))
      return last_error_text();
    done += written;
  }
  return std::nullopt;
}

Status read_each_piece(
    PackageFile file, const std::function<void(std::span<const std::uint8_t>)>& each) {
  std::vector<std::uint8_t> block(size_t{1} << 16);
  for (std::uint64_t offset = 0;;) {
    // At the offset of each piece, whatever the handle's own position is.
    OVERLAPPED at{};
    // The 64-bit offset is split in halves: 0x100010000 gives Offset 0x10000 and OffsetHigh 1.
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD n = 0;
    if (!ReadFile(handle_of(file), block.data(), static_cast<DWORD>(block.size()), &n, &at)) {
      // A read at an explicit offset reports the end of the file as this error, so it counts as
      // success.
      if (GetLastError() == ERROR_HANDLE_EOF) return std::nullopt;
      return last_error_text();
    }
    if (n == 0) return std::nullopt;
    each({block.data(), n});
    offset += n;
  }
}

Status read_mapped(
    PackageFile file, const std::function<void(std::span<const std::uint8_t>)>& use) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(handle_of(file), &size)) return last_error_text();
  if (size.QuadPart == 0) {
    use({});  // an empty file cannot be mapped
    return std::nullopt;
  }
  // Where size_t has 32 bits, the cast below would cut the length short.
  if (static_cast<std::uint64_t>(size.QuadPart) > SIZE_MAX)
    return windows::error_text(ERROR_FILE_TOO_LARGE);
  HANDLE mapping = CreateFileMappingW(handle_of(file), nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (!mapping) return last_error_text();
  const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  if (!view) {
    // Taken before CloseHandle, which may change the last error.
    auto error = last_error_text();
    CloseHandle(mapping);
    return error;
  }
  auto release = [&] {
    UnmapViewOfFile(view);
    CloseHandle(mapping);
  };
  try {
    use({static_cast<const std::uint8_t*>(view), static_cast<size_t>(size.QuadPart)});
  } catch (...) {
    release();
    throw;
  }
  release();
  return std::nullopt;
}

}  // namespace brindle::update
