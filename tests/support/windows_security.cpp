/*
 * Puts owners and access lists on files from SDDL text, reads them back as SDDL, and probes
 * whether the system honours them. set_security and security_of throw on failure, while the two
 * probes return a reason when the system does not do what a test needs and nullopt when it does.
 * Both probes change the file they are given, so it should be one made for the purpose.
 */
#include "tests/support/windows_security.hpp"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <memory>
#include <stdexcept>

#include "tests/support/temp_dir.hpp"

namespace brindle::testing {

namespace {

// For memory the security calls allocate, which must go back through LocalFree rather than delete.
struct LocalFreer {
  void operator()(void* memory) const { ::LocalFree(memory); }
};

std::string narrow(const std::wstring& text) { return std::filesystem::path(text).string(); }

}  // namespace

std::wstring current_user() {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) {
    throw std::runtime_error("OpenProcessToken failed");
  }
  // User.Sid points into this same buffer, so the buffer has to outlive the conversion to text.
  BYTE buffer[512];
  DWORD size = 0;
  // The result is kept rather than tested here so that the token is closed before any throw.
  const BOOL read = ::GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size);
  ::CloseHandle(token);
  LPWSTR text = nullptr;
  if (!read || !::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &text)) {
    throw std::runtime_error("cannot read this process's user");
  }
  const std::unique_ptr<wchar_t, LocalFreer> owned(text);
  return text;
}

void set_security(const std::filesystem::path& path, const std::wstring& sddl) {
  PSECURITY_DESCRIPTOR made = nullptr;
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &made,
                                                              nullptr)) {
    throw std::runtime_error("not SDDL: " + narrow(sddl));
  }
  // The owner and list read below point into this descriptor, so it must live until
  // SetNamedSecurityInfoW returns.
  const std::unique_ptr<void, LocalFreer> descriptor(made);
  SECURITY_INFORMATION what = 0;
  PSID owner = nullptr;
  BOOL defaulted = FALSE;
  ::GetSecurityDescriptorOwner(made, &owner, &defaulted);
  // Only parts the text names are replaced: "O:BA" sets the owner alone and leaves the access list
  // as it is.
  if (owner != nullptr) what |= OWNER_SECURITY_INFORMATION;
  BOOL present = FALSE;
  PACL list = nullptr;
  ::GetSecurityDescriptorDacl(made, &present, &list, &defaulted);
  // No list at all (anyone may do anything), kept from inheriting one.
  // Wine reads the SDDL for it as an empty list, which is its opposite.
  const bool no_list = sddl.find(L"D:NO_ACCESS_CONTROL") != std::wstring::npos;
  if (no_list) list = nullptr;
  if (present) {
    // The P in "D:P(...)" arrives as SE_DACL_PROTECTED and shuts out entries inherited from the
    // parent; without it they are let in. With no list the flag is set by hand instead.
    SECURITY_DESCRIPTOR_CONTROL control = no_list ? SE_DACL_PROTECTED : 0;
    DWORD revision = 0;
    if (!no_list) ::GetSecurityDescriptorControl(made, &control, &revision);
    what |= DACL_SECURITY_INFORMATION | ((control & SE_DACL_PROTECTED) != 0
                                             ? PROTECTED_DACL_SECURITY_INFORMATION
                                             : UNPROTECTED_DACL_SECURITY_INFORMATION);
  }
  const DWORD error = ::SetNamedSecurityInfoW(const_cast<wchar_t*>(path.c_str()), SE_FILE_OBJECT,
                                              what, owner, nullptr, list, nullptr);
  if (error != ERROR_SUCCESS) {
    throw std::runtime_error("SetNamedSecurityInfoW(" + path.string() + ", " + narrow(sddl) +
                             ") failed with error " + std::to_string(error));
  }
}

std::wstring security_of(const std::filesystem::path& path) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const SECURITY_INFORMATION what = OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  if (::GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, what, nullptr, nullptr, nullptr,
                              nullptr, &descriptor) != ERROR_SUCCESS) {
    throw std::runtime_error("GetNamedSecurityInfoW(" + path.string() + ") failed");
  }
  const std::unique_ptr<void, LocalFreer> owned(descriptor);
  LPWSTR text = nullptr;
  if (!::ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1, what,
                                                              &text, nullptr)) {
    throw std::runtime_error("cannot write a security descriptor as SDDL");
  }
  const std::unique_ptr<wchar_t, LocalFreer> owned_text(text);
  return text;
}

std::optional<std::string> cannot_give_to_administrators(const std::filesystem::path& probe) {
  try {
    set_security(probe, L"O:BA");
  } catch (const std::exception& e) {
    return std::string("this run cannot make Administrators the owner (run it elevated): ") +
           e.what();
  }
  // An accepted call proves nothing by itself, so the owner is read back; the SDDL text puts the
  // owner first, hence the prefix test.
  const std::wstring read_back = security_of(probe);
  if (!read_back.starts_with(L"O:BA")) {
    return "the system accepted Administrators as the owner but keeps " +
           narrow(read_back.substr(0, read_back.find(L'D'))) + " (Wine keeps no owner)";
  }
  return std::nullopt;
}

std::optional<std::string> deny_not_enforced(const std::filesystem::path& probe) {
  write_file(probe, "probe");
  // Windows checks entries in order, so the deny has to precede the entry that gives the same user
  // full access; P keeps the parent's entries out of the result.
  set_security(probe, L"D:P(D;;0x1;;;" + current_user() + L")(A;;FA;;;" + current_user() +
                          L")(A;;FA;;;SY)");
  const HANDLE file = ::CreateFileW(probe.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // Being refused is the hoped-for result, so it yields no reason.
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  ::CloseHandle(file);
  return "a file whose access list denies this user reading it still opened for reading "
         "(Wine does not enforce access lists)";
}

}  // namespace brindle::testing
