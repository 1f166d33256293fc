#pragma once
// What the updater tests share on every platform: the files that
// make_fixtures.py signed with the real minisign tool at build time, and
// small helpers. Temporary folders and files come from tests/support.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "tests/support/temp_dir.hpp"
#include "update/package_file.hpp"

namespace brindle::update::test {

namespace fs = std::filesystem;

using testing::read_file;
using testing::TempDir;
using testing::write_file;

// The folder make_fixtures.py filled, and one of its files.
fs::path fixtures();
std::string fixture(std::string_view name);

std::string base64_encode(std::string_view bytes);

// A file open for reading, as the updater reads a package back.
class OpenedFile {
 public:
  explicit OpenedFile(const fs::path& path);
  ~OpenedFile();
  OpenedFile(const OpenedFile&) = delete;
  OpenedFile& operator=(const OpenedFile&) = delete;
  PackageFile file() const { return file_; }

 private:
  PackageFile file_;
};

// Whether `minisign -V` accepts sig_text as the signature of file under the
// public key in public_file; nullopt where the tool cannot run (the Windows
// build runs under Wine, without it).
std::optional<bool> minisign_tool_accepts(const fs::path& public_file, const fs::path& file,
                                          const std::string& sig_text);

// A port on 127.0.0.1 that nothing listens on.
int closed_port();

// A server on 127.0.0.1 that takes connections and never says a word.
class SilentServer {
 public:
  SilentServer();
  ~SilentServer();
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;
  std::string url(std::string_view path) const;

 private:
  std::intptr_t socket_ = -1;
  int port_ = 0;
};

}  // namespace brindle::update::test
