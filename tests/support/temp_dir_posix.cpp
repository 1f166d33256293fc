/*
 * Makes a test's folder with mkdtemp and removes it again.
 */
#include <unistd.h>

#include <stdexcept>

#include "tests/support/temp_dir.hpp"

namespace brindle::testing {

namespace fs = std::filesystem;

TempDir::TempDir() {
  // mkdtemp writes the chosen name over the X's, so this string must be writable and afterwards
  // holds the real path.
  std::string pattern = (fs::temp_directory_path() / "brindle-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = fs::canonical(pattern);
}

TempDir::~TempDir() {
  std::error_code ignored;
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path_, ignored);
}

}  // namespace brindle::testing
