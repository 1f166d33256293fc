#pragma once
// Who may have written a policy file or its folder on Windows, judged from
// its security descriptor. Windows only.

#include <windows.h>

#include <optional>
#include <string>

#include "core/errors/status.hpp"

namespace brindle::policy {

// Why an object with this security descriptor cannot be trusted, naming it
// `what`; nothing when only the system's administrators can have written it:
// it is owned by Administrators (S-1-5-32-544) or SYSTEM (S-1-5-18), and no
// entry of its access list that applies to it allows any right to change it
// (its content, attributes, name, access list or owner) to anyone other than
// Administrators, SYSTEM or TrustedInstaller. Inherited entries count like
// any other; an entry only for what the folder will hold does not count for
// the folder itself. No access list at all lets anyone do anything.
Status untrusted_by(PSECURITY_DESCRIPTOR descriptor, const std::string& what);

}  // namespace brindle::policy
