#pragma once
// Reading the policy file only when the system's administrators alone can
// have written it. One implementation per platform (policy_file_posix.cpp,
// policy_file_windows.cpp); parsing what it read is shared.

#include <cstdint>
#include <filesystem>
#include <string>

namespace brindle::policy {

struct TrustedFile {
  enum class Outcome {
    absent,     // no file, or no folder
    untrusted,  // there, but not to be trusted (or nothing tells who wrote it): `reason` says why
    // In a trusted folder, and not found untrusted, but it cannot be read
    // (no access, an I/O error): only the administrators can have put it
    // there, so it is their mistake. `reason` says why.
    unreadable,
    too_large,  // trusted, but larger than the limit
    read,       // trusted: `text` holds the content
  };
  Outcome outcome = Outcome::absent;
  std::string text;
  std::string reason;
};

// Opens the folder and the file without following a link and judges them by
// what was opened, so that nothing can be swapped in between. A file that
// cannot be opened is judged by what its trusted folder says of it.
TrustedFile read_trusted_file(const std::filesystem::path& file, std::uintmax_t max_bytes);

}  // namespace brindle::policy
