#include <windows.h>
#include <aclapi.h>

#include <random>
#include <stdexcept>
#include <string>

#include "tests/support/temp_dir.hpp"

namespace brindle::testing {

namespace fs = std::filesystem;

namespace {

// Gives back what a test may have taken from a file or folder so that it can
// be removed: the read-only attribute, and an access list that shuts its
// owner out (replaced by what the parent folder hands down). A link is left
// as it is: removing it needs nothing of what it points to.
void make_removable(const fs::path& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    return;
  }
  ACL empty{};
  if (::InitializeAcl(&empty, sizeof empty, ACL_REVISION)) {
    ::SetNamedSecurityInfoW(const_cast<wchar_t*>(path.c_str()), SE_FILE_OBJECT,
                            DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION,
                            nullptr, nullptr, &empty, nullptr);
  }
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    ::SetFileAttributesW(path.c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
  }
}

}  // namespace

TempDir::TempDir() {
  const fs::path base = fs::temp_directory_path();
  std::random_device random;
  constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = "brindle-test-";
    for (int i = 0; i < 8; ++i) name += kLetters[random() % 36];
    std::error_code ec;
    // Made here and now, so no one else's folder of that name is taken over.
    if (fs::create_directory(base / name, ec)) {
      path_ = base / name;
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary folder in " + base.string());
}

TempDir::~TempDir() {
  std::error_code ignored;
  make_removable(path_);
  for (fs::recursive_directory_iterator it(path_, ignored), end; !ignored && it != end;
       it.increment(ignored)) {
    make_removable(it->path());
  }
  fs::remove_all(path_, ignored);
}

}  // namespace brindle::testing
