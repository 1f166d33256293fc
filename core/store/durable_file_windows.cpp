#include <windows.h>
#include <bcrypt.h>
#include <sddl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/store/durable_file_platform.hpp"
#include "core/store/win32_support.hpp"

namespace brindle::durable {

namespace {

// The random part of a temporary file's name, as mkostemps makes it on Linux.
std::wstring random_part() {
  static constexpr char kAlphabet[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char bytes[kRandomPart.size()];
  if (!BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, bytes, sizeof bytes,
                                        BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
    return {};
  }
  std::wstring out;
  for (const unsigned char byte : bytes) out += static_cast<wchar_t>(kAlphabet[byte % 62]);
  return out;
}

bool write_all(HANDLE file, std::string_view text) {
  while (!text.empty()) {
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(text.size(), 1u << 30));
    DWORD written = 0;
    if (!::WriteFile(file, text.data(), chunk, &written, nullptr) || written == 0) return false;
    text.remove_prefix(written);
  }
  return true;
}

// A folder, or a file marked read-only, refuses a rename over it for good;
// no second try will do better.
bool refuses_for_good(const std::filesystem::path& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0;
}

// Renames `from` over `to` and waits until the rename is on the disk.
// Windows cannot replace a file while someone has it open (another copy of
// the program reading it at its start, a virus scanner); such a hold is
// brief, so the rename is tried again for about two seconds.
bool move_over(const std::filesystem::path& from, const std::filesystem::path& to) {
  constexpr int kTries = 200;
  for (int attempt = 1;; ++attempt) {
    if (::MoveFileExW(from.c_str(), to.c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return true;
    }
    const DWORD error = ::GetLastError();
    const bool held = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
                      (error == ERROR_ACCESS_DENIED && !refuses_for_good(to));
    if (!held || attempt == kTries) return false;
    ::Sleep(10);
  }
}

// A security descriptor that lets the user this process runs as, and
// SYSTEM, do anything with the file, and no one else anything: owned by the
// user, with a protected access list that inherits nothing from the folder.
class OwnerOnly {
 public:
  OwnerOnly() {
    const std::vector<BYTE> user = win32::current_user_sid();
    const std::wstring sid = user.empty() ? std::wstring() : win32::sid_text(PSID(user.data()));
    if (sid.empty()) return;
    const std::wstring sddl = L"O:" + sid + L"D:P(A;;FA;;;" + sid + L")(A;;FA;;;SY)";
    PSECURITY_DESCRIPTOR made = nullptr;
    if (::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                               &made, nullptr)) {
      descriptor_.reset(made);
    }
  }
  bool valid() const { return descriptor_ != nullptr; }
  PSECURITY_DESCRIPTOR descriptor() const { return descriptor_.get(); }

 private:
  win32::LocalPtr<void> descriptor_;
};

}  // namespace

void remove_if_stale(const std::filesystem::path& file, std::chrono::minutes age) {
  // Judged and removed through one handle to the name itself: a link is
  // opened as the link, and nothing can be swapped in between.
  const win32::Handle handle(::CreateFileW(
      file.c_str(), DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
      FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!handle.valid()) return;  // a folder, or gone meanwhile
  FILE_BASIC_INFO basic{};
  if (!::GetFileInformationByHandleEx(handle.get(), FileBasicInfo, &basic, sizeof basic)) return;
  if ((basic.FileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
    return;
  }
  FILETIME now_time{};
  ::GetSystemTimeAsFileTime(&now_time);
  const auto now = static_cast<long long>((static_cast<unsigned long long>(now_time.dwHighDateTime) << 32) |
                                          now_time.dwLowDateTime);
  const long long ticks_per_minute = 60LL * 10'000'000LL;  // 100 ns ticks
  if (now - basic.LastWriteTime.QuadPart < age.count() * ticks_per_minute) return;
  // A read-only file cannot be deleted; Linux removes it all the same.
  if ((basic.FileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
    FILE_BASIC_INFO writable{};  // times of zero stay as they are
    writable.FileAttributes = basic.FileAttributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
    if (writable.FileAttributes == 0) writable.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    if (!::SetFileInformationByHandle(handle.get(), FileBasicInfo, &writable, sizeof writable)) {
      return;
    }
  }
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  ::SetFileInformationByHandle(handle.get(), FileDispositionInfo, &disposition, sizeof disposition);
}

bool write_and_replace(const std::filesystem::path& path, std::string_view text) {
  // Readable and writable by the user and SYSTEM alone from its creation
  // (the counterpart of mode 0600): the settings file holds the PIN hash,
  // and a short PIN is cheap to guess from its hash.
  const OwnerOnly security;
  if (!security.valid()) return false;
  SECURITY_ATTRIBUTES attributes{static_cast<DWORD>(sizeof(SECURITY_ATTRIBUTES)),
                                 security.descriptor(), FALSE};
  // A name of its own, created exclusively and never through a link, so
  // that another copy of the program writing at the same moment never writes
  // into our file, and a leftover or a link of that name can neither block
  // nor redirect us.
  std::filesystem::path tmp;
  win32::Handle file;
  for (int attempt = 0; attempt < 100 && !file.valid(); ++attempt) {
    const std::wstring random = random_part();
    if (random.empty()) return false;
    tmp = path.native() + L'.' + random + std::filesystem::path(kTemporaryEnding).native();
    file.reset(::CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, &attributes, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    const DWORD error = ::GetLastError();
    if (!file.valid() && error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return false;
  }
  if (!file.valid()) return false;
  const bool written = write_all(file.get(), text) && ::FlushFileBuffers(file.get());
  file.reset();
  if (!written || !move_over(tmp, path)) {
    ::DeleteFileW(tmp.c_str());
    return false;
  }
  return true;
}

}  // namespace brindle::durable
