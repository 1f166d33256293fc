/*
 * Makes a link with the Win32 call and then looks at what lies on disk, because reported success
 * is not enough. A missing privilege or a missing reparse point becomes a returned reason, which a
 * caller can tell from a thrown failure.
 */
#include <windows.h>

#include <stdexcept>

#include "tests/support/links.hpp"

namespace brindle::testing {

std::optional<std::string> make_link(const std::filesystem::path& target,
                                     const std::filesystem::path& link, bool folder) {
  // Windows fixes at creation whether a link stands for a folder; the second flag lets developer
  // mode do without elevation.
  const DWORD flags = (folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) |
                      SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
  if (!::CreateSymbolicLinkW(link.c_str(), target.c_str(), flags)) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_PRIVILEGE_NOT_HELD) {
      return "making a link needs developer mode or an elevated run";
    }
    throw std::runtime_error("CreateSymbolicLinkW failed with error " + std::to_string(error));
  }
  // Wine 8 answers success but makes nothing, or a plain file or folder.
  const DWORD attributes = ::GetFileAttributesW(link.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    std::error_code ignored;
    // Clears away whatever was made in the link's place; the error is dropped because there may be
    // nothing to remove.
    std::filesystem::remove(link, ignored);
    return "this system answered CreateSymbolicLinkW with success but made no reparse point "
           "(Wine makes no links)";
  }
  return std::nullopt;
}

bool is_link(const std::filesystem::path& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

}  // namespace brindle::testing
