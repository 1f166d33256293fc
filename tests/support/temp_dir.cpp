/*
 * Reads, writes and lists files for the tests, in binary mode so that line endings come through
 * unchanged on Windows, and with failures thrown rather than returned.
 */
#include "tests/support/temp_dir.hpp"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace brindle::testing {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& path, std::string_view content) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  // One check covers both steps: a stream that failed to open stays failed through the write.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

}  // namespace brindle::testing
