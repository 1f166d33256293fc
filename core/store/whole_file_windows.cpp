#include "core/store/whole_file.hpp"

#include <cerrno>
#include <system_error>

#include "core/store/win32_support.hpp"

namespace brindle {

namespace {

bool is_folder(const std::filesystem::path& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Windows says "path not found" both for a missing folder and for a file
// where a folder of the path should be. Linux tells the second apart ("Not a
// directory"), and so do we: only a name that is really not there counts as
// missing.
WholeFile missing_or_blocked(const std::filesystem::path& path) {
  for (std::filesystem::path above = path.parent_path(); !above.empty();
       above = above.parent_path()) {
    const DWORD attributes = ::GetFileAttributesW(above.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
      if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return {};
      return {WholeFile::Outcome::failed, {}, std::generic_category().message(ENOTDIR)};
    }
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
      return {WholeFile::Outcome::failed, {}, win32::error_text(error)};
    }
    if (above == above.parent_path()) break;
  }
  return {};
}

}  // namespace

WholeFile read_whole_file(const std::filesystem::path& path, std::uintmax_t max_bytes) {
  const auto failed = [](std::string why) {
    return WholeFile{WholeFile::Outcome::failed, {}, std::move(why)};
  };
  // Shared for writing and deleting too, so that reading never stands in
  // the way of a save replacing the file.
  const win32::Handle file(::CreateFileW(path.c_str(), GENERIC_READ,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
      return missing_or_blocked(path);
    }
    // A folder opens only for backup programs; to anyone else it says "access denied".
    if (error == ERROR_ACCESS_DENIED && is_folder(path)) {
      return failed(std::generic_category().message(EISDIR));
    }
    return failed(win32::error_text(error));
  }
  if (::GetFileType(file.get()) != FILE_TYPE_DISK) return failed("not a regular file");
  const WholeFile too_large{WholeFile::Outcome::too_large, {}, {}};
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(file.get(), &size)) return failed(win32::error_text(::GetLastError()));
  if (static_cast<std::uintmax_t>(size.QuadPart) > max_bytes) return too_large;
  std::string text;
  if (!win32::read_capped(file.get(), max_bytes, text)) {
    return failed(win32::error_text(::GetLastError()));
  }
  if (text.size() > max_bytes) return too_large;
  return {WholeFile::Outcome::read, std::move(text), {}};
}

}  // namespace brindle
