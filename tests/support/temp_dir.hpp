#pragma once
// Temporary folders and files for the tests of every part of the program.

#include <filesystem>
#include <set>
#include <string>
#include <string_view>

namespace brindle::testing {

// A fresh folder under the system's temporary folder, removed with all it
// holds when the object goes, also when a test took its write permission.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The whole file; throws when it cannot be read.
std::string read_file(const std::filesystem::path& path);
// Replaces the file's content, making its folders first; throws on failure.
void write_file(const std::filesystem::path& path, std::string_view content);
// The names in a folder (UTF-8), links and all.
std::set<std::string> names_in(const std::filesystem::path& folder);

}  // namespace brindle::testing
