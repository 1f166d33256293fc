/*
 * Makes and recognises links through std::filesystem, whose throwing overloads report every
 * failure, so make_link either succeeds with nullopt or throws, and never returns a reason.
 */
#include "tests/support/links.hpp"

namespace brindle::testing {

std::optional<std::string> make_link(const std::filesystem::path& target,
                                     const std::filesystem::path& link, bool folder) {
  if (folder) {
    std::filesystem::create_directory_symlink(target, link);
  } else {
    std::filesystem::create_symlink(target, link);
  }
  return std::nullopt;
}

bool is_link(const std::filesystem::path& path) { return std::filesystem::is_symlink(path); }

}  // namespace brindle::testing
