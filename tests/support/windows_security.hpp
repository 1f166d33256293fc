#pragma once
// Owners and access lists for the tests of the Windows file rules, written
// and read as SDDL ("O:BAD:P(A;;FA;;;SY)"). Windows only.

#include <filesystem>
#include <optional>
#include <string>

namespace brindle::testing {

// The account this process runs as, "S-1-5-...".
std::wstring current_user();

// Gives `path` the owner and the access list that `sddl` has, whichever of
// the two it has; the list protected from inheritance when it says "P".
// Throws with the Windows error when the system refuses.
void set_security(const std::filesystem::path& path, const std::wstring& sddl);

// The owner and access list of `path` as SDDL.
std::wstring security_of(const std::filesystem::path& path);

// Why files and folders cannot be given to Administrators here, found by
// trying on `probe` and reading the owner back: Wine keeps no owner, and
// Windows lets only an elevated run give one away. Nothing when they can.
std::optional<std::string> cannot_give_to_administrators(const std::filesystem::path& probe);

// Why a deny entry does not keep this process from reading a file here,
// found by trying on `probe` (Wine does not enforce access lists); nothing
// when it does.
std::optional<std::string> deny_not_enforced(const std::filesystem::path& probe);

}  // namespace brindle::testing
