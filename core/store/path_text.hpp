#pragma once
// File names in the program's texts. Inside the program text is UTF-8; a
// path holds the system's own form: bytes on Linux, UTF-16 on Windows.

#include <filesystem>
#include <string>
#include <string_view>

namespace brindle {

// The path as text for a message. Linux's bytes stay as they are; Windows'
// UTF-16 becomes UTF-8, with U+FFFD for a lone surrogate (names may hold
// one there), so that telling a name never fails.
std::string path_text(const std::filesystem::path& path);

// The path that UTF-8 text names (a command-line argument, say); an
// ill-formed sequence reads as U+FFFD on Windows.
std::filesystem::path path_from_text(std::string_view text);

}  // namespace brindle
