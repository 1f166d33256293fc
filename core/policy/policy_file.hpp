#pragma once
// The system-wide policy file that an administrator puts on many computers:
// sites that are always allowed, whether the local list may add to them, the
// parent PIN, and defaults for the interface. Only the system's
// administrators can have written a file that is used (root on Linux;
// Administrators or SYSTEM on Windows); anything else is ignored. A file
// that only they can have written but that does not read as a policy locks
// the computer until it is fixed, with each fault told.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/store/store.hpp"

namespace brindle::policy {

inline constexpr std::string_view kFileName = "policy.json";
// A policy is a few hundred short records; anything larger is a mistake.
inline constexpr std::uintmax_t kMaxPolicyBytes = 1024u * 1024u;

// The system policy file: policy.json in the folder the build names on
// Linux (/etc/brindle for the shipped program), in %ProgramData%\Brindle on
// Windows (empty when Windows cannot tell where that is; reading it then says
// so).
std::filesystem::path system_policy_file();

struct Parsed {
  Policy policy;                      // what the file sets; use only without errors
  std::vector<std::string> errors;    // each names where it is: "line 3, column 7" or "sites[2].url"
  std::vector<std::string> warnings;  // unknown keys, skipped (a newer version may know them)
};

// Reads the text of a policy file; never throws.
Parsed parse_policy(std::string_view text);

enum class State {
  absent,   // no file (or no folder): nothing changes
  ignored,  // there, but not safe to trust: not used
  invalid,  // trusted, but unreadable or not a valid policy: locks everything it could
  applied,
};

struct Loaded {
  State state = State::absent;
  std::string reason;  // why it was ignored
  Parsed parsed;
};

// Reads a policy file if it and its folder are regular (no links) and only
// the system's administrators own them and can write them: on Linux owned by
// root and writable by root only; on Windows owned by Administrators or
// SYSTEM, with an access list that lets no one else change them.
Loaded read_policy(const std::filesystem::path& file);

// The Policy to put in the Store: the file's when it applies; for an
// invalid one, none of its sites or PIN but a locked list, a PIN that
// cannot be set or changed here, and kiosk mode, with the mistakes (the
// first ten, each with its place); otherwise an empty one that carries why
// the file is ignored.
Policy in_force(const Loaded& loaded);

// What to tell about a policy file that is not used, in a sentence; nothing
// when there is none or it applies.
std::optional<std::string> notice(const Policy& policy);

}  // namespace brindle::policy
