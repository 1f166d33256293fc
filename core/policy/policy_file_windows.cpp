#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#include <shlobj.h>
#include <winternl.h>

#include <string>

#include "core/errors/status.hpp"
#include "core/policy/policy_file.hpp"
#include "core/policy/policy_trust_windows.hpp"
#include "core/policy/trusted_file.hpp"
#include "core/store/path_text.hpp"
#include "core/store/win32_support.hpp"

namespace brindle::policy {

namespace {

// Rights that change a file or folder or what it holds: its content (for a
// folder, adding or deleting what it holds), its attributes, its name or
// existence, its access list and its owner, alone or within the generic
// rights.
constexpr ACCESS_MASK kWriteRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA |
                                     FILE_WRITE_ATTRIBUTES | FILE_DELETE_CHILD | DELETE |
                                     WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

// The accounts that may own and write the policy: the system's
// administrators, the system itself, and the installer service that owns
// Windows' own files.
class TrustedAccounts {
 public:
  TrustedAccounts() {
    DWORD size = sizeof administrators_;
    ::CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators_, &size);
    size = sizeof system_;
    ::CreateWellKnownSid(WinLocalSystemSid, nullptr, system_, &size);
    PSID installer = nullptr;
    if (::ConvertStringSidToSidW(
            L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464", &installer)) {
      installer_.reset(installer);
    }
  }
  bool may_own(PSID sid) const {
    // EqualSid only reads, though its parameters are not const.
    return ::EqualSid(sid, const_cast<BYTE*>(administrators_)) ||
           ::EqualSid(sid, const_cast<BYTE*>(system_));
  }
  bool may_write(PSID sid) const {
    return may_own(sid) || (installer_ && ::EqualSid(sid, installer_.get()));
  }

 private:
  BYTE administrators_[SECURITY_MAX_SID_SIZE]{};
  BYTE system_[SECURITY_MAX_SID_SIZE]{};
  win32::LocalPtr<void> installer_;
};

// The SID an allow entry names, past its object types where it has them.
PSID allowed_sid(ACE_HEADER* ace) {
  switch (ace->AceType) {
    case ACCESS_ALLOWED_ACE_TYPE:
    case ACCESS_ALLOWED_CALLBACK_ACE_TYPE:
      return &reinterpret_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart;
    case ACCESS_ALLOWED_OBJECT_ACE_TYPE:
    case ACCESS_ALLOWED_CALLBACK_OBJECT_ACE_TYPE: {
      auto* entry = reinterpret_cast<ACCESS_ALLOWED_OBJECT_ACE*>(ace);
      auto* at = reinterpret_cast<BYTE*>(&entry->ObjectType);
      if ((entry->Flags & ACE_OBJECT_TYPE_PRESENT) != 0) at += sizeof(GUID);
      if ((entry->Flags & ACE_INHERITED_OBJECT_TYPE_PRESENT) != 0) at += sizeof(GUID);
      return at;
    }
    default:
      return nullptr;  // denies, and what is not an access rule
  }
}

ACCESS_MASK allowed_mask(ACE_HEADER* ace) {
  // Every allow entry begins with its header and its mask.
  return reinterpret_cast<ACCESS_ALLOWED_ACE*>(ace)->Mask;
}

TrustedFile untrusted(std::string reason) {
  return {TrustedFile::Outcome::untrusted, {}, std::move(reason)};
}

TrustedFile cannot_read(const std::filesystem::path& what, DWORD error) {
  return untrusted(path_text(what) + " cannot be read (" + win32::error_text(error) + ")");
}

TrustedFile unreadable(const std::filesystem::path& what, DWORD error) {
  return {TrustedFile::Outcome::unreadable, {},
          path_text(what) + " cannot be read (" + win32::error_text(error) + ")"};
}

bool not_found(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// Why what `handle` opened cannot be trusted, if it cannot.
Status untrusted_handle(HANDLE handle, const std::string& what) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const DWORD error =
      ::GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                        nullptr, nullptr, nullptr, nullptr, &descriptor);
  const win32::LocalPtr<void> owned(descriptor);
  if (error != ERROR_SUCCESS) {
    return what + " cannot be read (its owner and access list: " + win32::error_text(error) + ")";
  }
  return untrusted_by(descriptor, what);
}

// Opens `name` inside the opened folder, as openat does on Linux: the
// folder cannot be swapped for another between its check and this. A link
// is opened as the link.
HANDLE open_in(HANDLE folder, const std::filesystem::path& name, ACCESS_MASK access, DWORD& error) {
  std::wstring text = name.native();
  UNICODE_STRING unicode{};
  unicode.Buffer = text.data();
  unicode.Length = unicode.MaximumLength = static_cast<USHORT>(text.size() * sizeof(wchar_t));
  OBJECT_ATTRIBUTES object{};
  InitializeObjectAttributes(&object, &unicode, OBJ_CASE_INSENSITIVE, folder, nullptr);
  IO_STATUS_BLOCK status{};
  HANDLE file = INVALID_HANDLE_VALUE;
  const NTSTATUS result = ::NtCreateFile(
      &file, access, &object, &status, nullptr, 0,
      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_OPEN,
      FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
  if (!NT_SUCCESS(result)) {
    error = ::RtlNtStatusToDosError(result);
    return INVALID_HANDLE_VALUE;
  }
  return file;
}

// A file in the administrators' folder that the user cannot open, judged by
// its owner and access list where the user may read those: theirs, or
// unknown (only they can have put it there), is their mistake; anything
// else is not trusted as before.
TrustedFile judged_unopened(HANDLE folder, const std::filesystem::path& file, DWORD error) {
  DWORD again = ERROR_SUCCESS;
  const win32::Handle described(
      open_in(folder, file.filename(), READ_CONTROL | FILE_READ_ATTRIBUTES | SYNCHRONIZE, again));
  if (!described.valid()) return not_found(again) ? TrustedFile{} : unreadable(file, error);
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(described.get(), &info)) return unreadable(file, error);
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    return untrusted(path_text(file) + " is a link");
  }
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return untrusted(path_text(file) + " is not a regular file");
  }
  if (auto why = untrusted_handle(described.get(), path_text(file))) return untrusted(*why);
  return unreadable(file, error);
}

}  // namespace

Status untrusted_by(PSECURITY_DESCRIPTOR descriptor, const std::string& what) {
  static const TrustedAccounts trusted;
  PSID owner = nullptr;
  BOOL defaulted = FALSE;
  if (!::GetSecurityDescriptorOwner(descriptor, &owner, &defaulted) || owner == nullptr ||
      !trusted.may_own(owner)) {
    return what + " is not owned by Administrators or SYSTEM" +
           (owner != nullptr ? " (its owner is " + win32::account_name(owner) + ")" : "");
  }
  BOOL present = FALSE;
  PACL list = nullptr;
  if (!::GetSecurityDescriptorDacl(descriptor, &present, &list, &defaulted) || !present ||
      list == nullptr) {
    return what + " can be written by users other than Administrators (by anyone: it has no access list)";
  }
  for (DWORD i = 0; i < list->AceCount; ++i) {
    void* entry = nullptr;
    if (!::GetAce(list, i, &entry)) return what + " has an access list Brindle cannot read";
    auto* ace = static_cast<ACE_HEADER*>(entry);
    // An entry only for what a folder will hold grants nothing on the folder.
    if ((ace->AceFlags & INHERIT_ONLY_ACE) != 0) continue;
    const PSID sid = allowed_sid(ace);
    if (sid == nullptr || (allowed_mask(ace) & kWriteRights) == 0) continue;
    if (!::IsValidSid(sid)) return what + " has an access list Brindle cannot read";
    if (!trusted.may_write(sid)) {
      return what + " can be written by users other than Administrators (by " +
             win32::account_name(sid) + ")";
    }
  }
  return std::nullopt;
}

std::filesystem::path system_policy_file() {
  PWSTR folder = nullptr;
  const HRESULT result = ::SHGetKnownFolderPath(FOLDERID_ProgramData, KF_FLAG_DONT_VERIFY, nullptr, &folder);
  std::filesystem::path file;
  if (SUCCEEDED(result) && folder != nullptr) {
    file = std::filesystem::path(folder) / L"Brindle" / kFileName;
  }
  ::CoTaskMemFree(folder);
  // Not the environment's %ProgramData%: whoever starts the program sets
  // that, and could point it at a folder with no policy.
  return file;
}

TrustedFile read_trusted_file(const std::filesystem::path& file, std::uintmax_t max_bytes) {
  if (file.empty()) return untrusted("the folder of the system policy cannot be determined");
  const std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
  if (file.filename().empty()) return {};
  const win32::Handle dir(::CreateFileW(
      folder.c_str(), READ_CONTROL | FILE_LIST_DIRECTORY | FILE_TRAVERSE | SYNCHRONIZE,
      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!dir.valid()) {
    const DWORD error = ::GetLastError();
    return not_found(error) ? TrustedFile{} : cannot_read(folder, error);
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(dir.get(), &info)) return cannot_read(folder, ::GetLastError());
  // Any reparse point counts as a link: it sends the reader elsewhere.
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    return untrusted(path_text(folder) + " is a link");
  }
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return untrusted(path_text(folder) + " is not a folder");
  }
  DWORD error = ERROR_SUCCESS;
  const win32::Handle opened(open_in(dir.get(), file.filename(), FILE_GENERIC_READ, error));
  if (!opened.valid() && not_found(error)) return {};
  if (opened.valid()) {
    if (!::GetFileInformationByHandle(opened.get(), &info)) return cannot_read(file, ::GetLastError());
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      return untrusted(path_text(file) + " is a link");
    }
  }
  if (auto why = untrusted_handle(dir.get(), "the folder " + path_text(folder))) return untrusted(*why);
  if (!opened.valid()) return judged_unopened(dir.get(), file, error);
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
      ::GetFileType(opened.get()) != FILE_TYPE_DISK) {
    return untrusted(path_text(file) + " is not a regular file");
  }
  if (auto why = untrusted_handle(opened.get(), path_text(file))) return untrusted(*why);
  const TrustedFile too_large{TrustedFile::Outcome::too_large, {}, {}};
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(opened.get(), &size)) return unreadable(file, ::GetLastError());
  if (static_cast<std::uintmax_t>(size.QuadPart) > max_bytes) return too_large;
  std::string text;
  if (!win32::read_capped(opened.get(), max_bytes, text)) return unreadable(file, ::GetLastError());
  if (text.size() > max_bytes) return too_large;
  return {TrustedFile::Outcome::read, std::move(text), {}};
}

}  // namespace brindle::policy
