// Installing on Windows: the package is an MSI, downloaded into a fresh
// folder that only this user can write, verified, and only then handed to
// msiexec. The verified file stays open, shared for reading only, from the
// moment it is sealed; msiexec inherits that handle, so no one can change or
// delete the file while the installer reads it, and the bytes installed are
// the bytes verified.

#include <windows.h>
// After windows.h:
#include <aclapi.h>
#include <sddl.h>
#include <shlobj.h>
#include <sodium.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <vector>

#include "core/store/app_identity.hpp"
#include "update/installer_windows.hpp"
#include "update/package_install.hpp"
#include "host/windows/utf16.hpp"
#include "update/windows_error.hpp"

namespace brindle::update {
namespace fs = std::filesystem;
namespace {

constexpr std::wstring_view kFolderPrefix = L"update-";
constexpr size_t kFolderNameLetters = 8;
constexpr std::wstring_view kPackageName = L"brindle-update.msi";
constexpr std::wstring_view kLockName = L"lock";

std::string last_error_text() { return windows::error_text(GetLastError()); }

struct OwnedHandle {
  HANDLE h = INVALID_HANDLE_VALUE;
  OwnedHandle() = default;
  explicit OwnedHandle(HANDLE handle) : h(handle) {}
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  ~OwnedHandle() { close(); }
  bool is_open() const { return h != INVALID_HANDLE_VALUE && h != nullptr; }
  void close() {
    if (is_open()) CloseHandle(h);
    h = INVALID_HANDLE_VALUE;
  }
};

// A security descriptor whose list of access rights is this user's alone,
// taken by nothing from the folder above: full control for the user, and
// reading for the system account, as which Windows Installer's service
// reads the package. Handed down to the files made inside.
class OwnerOnly {
 public:
  OwnerOnly() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return;
    OwnedHandle owned(token);
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> user(size);
    wchar_t* sid = nullptr;
    if (!GetTokenInformation(token, TokenUser, user.data(), size, &size) ||
        !ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &sid))
      return;
    const std::wstring sddl = std::wstring(L"D:P(A;OICI;FA;;;") + sid + L")(A;OICI;FRFX;;;SY)";
    LocalFree(sid);
    ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                         &descriptor_, nullptr);
  }
  ~OwnerOnly() {
    if (descriptor_) LocalFree(descriptor_);
  }
  OwnerOnly(const OwnerOnly&) = delete;
  OwnerOnly& operator=(const OwnerOnly&) = delete;

  // Null when the descriptor could not be made.
  SECURITY_ATTRIBUTES* attributes() {
    if (!descriptor_) return nullptr;
    attributes_ = {sizeof attributes_, descriptor_, FALSE};
    return &attributes_;
  }

 private:
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
  SECURITY_ATTRIBUTES attributes_{};
};

bool is_link(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }

// The folder for packages, made owner-only if it is new. A link there
// (which only this user could have made) is refused: the packages must stay
// where they are looked for.
Status make_package_folder(const fs::path& folder, OwnerOnly& owner_only) {
  std::error_code ec;
  fs::create_directories(folder.parent_path(), ec);
  if (!CreateDirectoryW(folder.c_str(), owner_only.attributes()) &&
      GetLastError() != ERROR_ALREADY_EXISTS)
    return "Could not make the folder for updates: " + last_error_text();
  const DWORD attributes = GetFileAttributesW(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
      is_link(attributes))
    return std::string("The folder for updates is not a plain folder");
  return std::nullopt;
}

bool is_package_folder_name(std::wstring_view name) {
  if (!name.starts_with(kFolderPrefix)) return false;
  name.remove_prefix(kFolderPrefix.size());
  return name.size() == kFolderNameLetters && std::all_of(name.begin(), name.end(), [](wchar_t c) {
           return c < 128 && std::isalnum(static_cast<int>(c));
         });
}

// Removes what earlier installs left: their folders and the files in them,
// never a link or what it points to. A package the installer still reads is
// open and stays, and so does its folder.
void remove_leftovers(const fs::path& folder) {
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW((folder / L"*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  std::vector<fs::path> leftovers;
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !is_link(found.dwFileAttributes) &&
        is_package_folder_name(found.cFileName))
      leftovers.push_back(folder / found.cFileName);
  } while (FindNextFileW(search, &found));
  FindClose(search);

  for (const fs::path& leftover : leftovers) {
    HANDLE inside = FindFirstFileW((leftover / L"*").c_str(), &found);
    if (inside != INVALID_HANDLE_VALUE) {
      do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
            !is_link(found.dwFileAttributes))
          DeleteFileW((leftover / found.cFileName).c_str());
      } while (FindNextFileW(inside, &found));
      FindClose(inside);
    }
    RemoveDirectoryW(leftover.c_str());  // only when it is empty
  }
}

// Empty when the system has no randomness to give.
std::wstring random_letters(size_t count) {
  static constexpr wchar_t kLetters[] =
      L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  if (sodium_init() < 0) return {};
  std::wstring letters;
  for (size_t i = 0; i < count; ++i)
    letters += kLetters[randombytes_uniform(static_cast<uint32_t>(std::size(kLetters) - 1))];
  return letters;
}

// One argument as the installer's command line reads it: in quotes, which
// a Windows path cannot hold. A name that is not valid UTF-16 cannot be
// written exactly, so it is refused too.
std::optional<std::string> quoted(const fs::path& path) {
  const std::wstring& text = path.native();
  if (text.empty() || std::any_of(text.begin(), text.end(),
                                  [](wchar_t c) { return c == L'"' || c < 0x20 || c == 0x7f; }))
    return std::nullopt;
  const auto utf8 = brindle::windows::to_utf8(text);
  if (!utf8) return std::nullopt;
  return "\"" + *utf8 + "\"";
}

}  // namespace

namespace windows {

fs::path msiexec_path() {
  std::wstring folder(MAX_PATH, L'\0');
  UINT n = GetSystemDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
  if (n > folder.size()) {
    folder.resize(n);
    n = GetSystemDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
  }
  if (n == 0 || n > folder.size()) return {};
  folder.resize(n);
  return fs::path(folder) / L"msiexec.exe";
}

std::optional<std::string> msiexec_command_line(const fs::path& msiexec, const fs::path& package) {
  const auto program = quoted(msiexec);
  const auto file = quoted(package);
  if (!program || !file) return std::nullopt;
  return *program + " /i " + *file + " /passive";
}

fs::path default_package_folder() {
  wchar_t* local = nullptr;
  if (FAILED(SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &local))) {
    CoTaskMemFree(local);
    return {};
  }
  // In the program's own folder, beside the engine's data.
  const std::u8string identifier(kAppIdentifier.begin(), kAppIdentifier.end());
  fs::path folder = fs::path(local) / fs::path(identifier) / L"updates";
  CoTaskMemFree(local);
  return folder;
}

Status start_installer_process(const InstallerLaunch& launch) {
  auto wide = brindle::windows::to_utf16(launch.command_line);
  if (!wide)
    return std::string("Could not start the installer: its command line is not valid UTF-8");
  std::wstring command_line = std::move(*wide);
  HANDLE package = reinterpret_cast<HANDLE>(launch.package.native);
  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<unsigned char> storage(size);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
  if (!InitializeProcThreadAttributeList(attributes, 1, 0, &size))
    return "Could not start the installer: " + last_error_text();
  std::unique_ptr<_PROC_THREAD_ATTRIBUTE_LIST, decltype(&DeleteProcThreadAttributeList)> list(
      attributes, DeleteProcThreadAttributeList);
  // Only this handle is handed down, and only for as long as the start lasts
  // is it inheritable at all.
  if (!UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, &package,
                                 sizeof package, nullptr, nullptr) ||
      !SetHandleInformation(package, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT))
    return "Could not start the installer: " + last_error_text();

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.lpAttributeList = attributes;
  PROCESS_INFORMATION process{};
  const fs::path folder = launch.program.parent_path();
  const BOOL started =
      CreateProcessW(launch.program.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                     EXTENDED_STARTUPINFO_PRESENT, nullptr,
                     folder.empty() ? nullptr : folder.c_str(), &startup.StartupInfo, &process);
  const DWORD error = GetLastError();
  SetHandleInformation(package, HANDLE_FLAG_INHERIT, 0);
  if (!started) return "Could not start the installer: " + error_text(error);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return std::nullopt;
}

}  // namespace windows

fs::path running_program() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

InstallLayout running_install_layout() {
  const fs::path exe = running_program();
  return running_install_layout(exe.filename());
}

struct StagedInstall::State {
  StartInstaller start;
  OwnedHandle lock;
  fs::path folder;  // this install's own; removed unless the installer has the package
  fs::path package;
  OwnedHandle writing;
  OwnedHandle sealed;
  bool handed_over = false;

  ~State() {
    writing.close();
    sealed.close();
    if (!handed_over && !package.empty()) DeleteFileW(package.c_str());
    if (!handed_over && !folder.empty()) RemoveDirectoryW(folder.c_str());
  }
};

StagedInstall::StagedInstall(std::unique_ptr<State> state) : state_(std::move(state)) {}
StagedInstall::~StagedInstall() = default;

Staging begin_install(const InstallLayout& layout) {
  const fs::path packages =
      layout.package_folder.empty() ? windows::default_package_folder() : layout.package_folder;
  if (packages.empty()) return Staging::failure("Could not find this user's folder for updates");
  OwnerOnly owner_only;
  if (!owner_only.attributes())
    return Staging::failure("Could not make a folder only this user can write: " +
                            last_error_text());
  if (auto failed = make_package_folder(packages, owner_only)) return Staging::failure(*failed);

  auto staged = std::make_unique<StagedInstall::State>();
  staged->start =
      layout.start_installer ? layout.start_installer : windows::start_installer_process;
  // One install at a time, also across copies of the program, so that
  // clearing leftovers never takes a folder another install is using.
  staged->lock.h =
      CreateFileW((packages / kLockName).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                  owner_only.attributes(), OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (!staged->lock.is_open()) {
    if (GetLastError() == ERROR_SHARING_VIOLATION)
      return Staging::failure("Another copy of Brindle is installing an update");
    return Staging::failure("Could not open the folder for updates: " + last_error_text());
  }
  remove_leftovers(packages);

  // A new folder, never one that was there: its access list is ours.
  for (int attempt = 0; staged->folder.empty(); ++attempt) {
    const std::wstring letters = random_letters(kFolderNameLetters);
    if (letters.empty())
      return Staging::failure("Could not make a folder for the download: no randomness");
    const fs::path folder = packages / (std::wstring(kFolderPrefix) + letters);
    if (CreateDirectoryW(folder.c_str(), owner_only.attributes())) {
      staged->folder = folder;
    } else if (GetLastError() != ERROR_ALREADY_EXISTS || attempt == 100) {
      return Staging::failure("Could not make a folder for the download: " + last_error_text());
    }
  }
  staged->package = staged->folder / kPackageName;
  // Nobody else opens it while it is written.
  staged->writing.h = CreateFileW(staged->package.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (!staged->writing.is_open()) {
    const std::string why = last_error_text();
    staged->package.clear();
    return Staging::failure("Could not make a file for the download: " + why);
  }
  return std::unique_ptr<StagedInstall>(new StagedInstall(std::move(staged)));
}

PackageFile StagedInstall::package_file() const {
  return {reinterpret_cast<std::intptr_t>(state_->writing.h)};
}

Result<PackageFile> StagedInstall::seal() {
  State& s = *state_;
  if (!s.sealed.is_open()) {
    if (!FlushFileBuffers(s.writing.h))
      return Result<PackageFile>::failure("Could not store the download: " + last_error_text());
    s.writing.close();
    // Shared for reading only: while this is open nobody can write, rename
    // or delete the file, and it cannot open while anyone else still writes.
    s.sealed.h = CreateFileW(s.package.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (!s.sealed.is_open())
      return Result<PackageFile>::failure("Could not read the downloaded update: " +
                                          last_error_text());
  }
  return PackageFile{reinterpret_cast<std::intptr_t>(s.sealed.h)};
}

Status StagedInstall::install() {
  State& s = *state_;
  if (!s.sealed.is_open()) return std::string("The update package was not verified");
  const fs::path msiexec = windows::msiexec_path();
  const auto command_line = windows::msiexec_command_line(msiexec, s.package);
  if (msiexec.empty() || !command_line)
    return std::string("Could not start the installer: its command line cannot be made");
  if (auto failed =
          s.start({msiexec, *command_line, {reinterpret_cast<std::intptr_t>(s.sealed.h)}}))
    return failed;
  s.handed_over = true;  // the installer reads the package; a later install clears it
  return std::nullopt;
}

}  // namespace brindle::update
