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
    untrusted,  // there, but not to be trusted or not readable: `reason` says why
    too_large,  // trusted, but larger than the limit
    read,       // trusted: `text` holds the content
  };
  Outcome outcome = Outcome::absent;
  std::string text;
  std::string reason;
};

// Opens the folder and the file without following a link and judges them by
// what was opened, so that nothing can be swapped in between.
TrustedFile read_trusted_file(const std::filesystem::path& file, std::uintmax_t max_bytes);

}  // namespace brindle::policy
