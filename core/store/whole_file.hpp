#pragma once
// Reading a whole file of bounded size, telling a missing file from one that
// is there but cannot be read. One implementation per platform
// (whole_file_posix.cpp, whole_file_windows.cpp).

#include <cstdint>
#include <filesystem>
#include <string>

namespace brindle {

struct WholeFile {
  enum class Outcome {
    read,       // `text` holds the content
    missing,    // no file of that name, nor its folder
    too_large,  // larger than the limit
    failed,     // there but not readable as a file: `why` says why
  };
  Outcome outcome = Outcome::missing;
  std::string text;
  std::string why;  // a few words: "Permission denied", "Is a directory", ...
};

// Reads the file at `path` (following a link, as any reader would) without
// blocking on what is not a regular file.
WholeFile read_whole_file(const std::filesystem::path& path, std::uintmax_t max_bytes);

}  // namespace brindle
