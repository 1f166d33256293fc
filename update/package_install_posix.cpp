#include "update/package_install.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <system_error>
#include <vector>

namespace brindle::update {
namespace fs = std::filesystem;
namespace {

std::string errno_text(int err) { return std::generic_category().message(err); }

// Member names must stay inside the staging folder: relative, no "..", no
// empty or "." parts except a leading "./".
std::optional<fs::path> safe_member_path(std::string_view name) {
  if (name.starts_with("./")) name.remove_prefix(2);
  while (name.ends_with('/')) name.remove_suffix(1);
  if (name.empty() || name.starts_with('/')) return std::nullopt;
  fs::path path(name);
  for (const fs::path& part : path)
    if (part.empty() || part == "." || part == "..") return std::nullopt;
  return path;
}

// A symbolic link may only point down from its own folder: a relative
// target without "..". Such a link, and any chain of them, resolves inside
// the package whatever other links it meets; a climbing one could step out
// through an earlier link, and our own packages hold none.
bool safe_link_target(std::string_view target) {
  if (target.empty() || target.starts_with('/')) return false;
  for (const fs::path& part : fs::path(target))
    if (part == "..") return false;
  return true;
}

using ReadArchive = std::unique_ptr<archive, decltype(&archive_read_free)>;
using WriteArchive = std::unique_ptr<archive, decltype(&archive_write_free)>;

std::string too_large_text() {
  return "The update package unpacks to more than " + std::to_string(kMaxUnpackedBytes >> 20) +
         " MiB";
}

Status unpack(int package_fd, const fs::path& into) {
  ReadArchive in(archive_read_new(), archive_read_free);
  WriteArchive out(archive_write_disk_new(), archive_write_free);
  archive_read_support_filter_gzip(in.get());
  archive_read_support_format_tar(in.get());
  archive_write_disk_set_options(out.get(), ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_TIME |
                                                ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                ARCHIVE_EXTRACT_SECURE_NODOTDOT);
  if (::lseek(package_fd, 0, SEEK_SET) != 0 ||
      archive_read_open_fd(in.get(), package_fd, 64 * 1024) != ARCHIVE_OK)
    return "The update package is not a .tar.gz archive";

  archive_entry* entry = nullptr;
  std::size_t entries = 0;
  std::uintmax_t unpacked = 0;  // bytes of file data written so far
  for (;;) {
    int rc = archive_read_next_header(in.get(), &entry);
    if (rc == ARCHIVE_EOF) break;
    if (rc != ARCHIVE_OK) return std::string("The update package is damaged: ") +
                                 archive_error_string(in.get());
    if (++entries > kMaxPackageEntries)
      return "The update package holds more than " + std::to_string(kMaxPackageEntries) +
             " entries";
    // The size a header declares is refused before anything of it is written.
    const la_int64_t declared = archive_entry_size(entry);
    if (declared < 0 || static_cast<std::uintmax_t>(declared) > kMaxUnpackedBytes - unpacked)
      return too_large_text();
    const char* raw_name = archive_entry_pathname(entry);
    std::string name = raw_name ? raw_name : "";
    // "tar -C dir ." names the folder itself first; the staging folder is it.
    if (name == "." || name == "./") continue;
    auto path = safe_member_path(name);
    if (!path) return "The update package holds a file outside its folder: " + name;
    mode_t type = archive_entry_filetype(entry);
    const char* link = archive_entry_symlink(entry);
    if (archive_entry_hardlink(entry) ||
        (type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK) ||
        (type == AE_IFLNK && !safe_link_target(link ? link : "")))
      return "The update package holds an entry that cannot be installed: " + name;

    // Plain permissions only: never set-user-id, never writable by others.
    archive_entry_set_perm(entry, archive_entry_perm(entry) & 0755);
    std::string target = (into / *path).string();
    archive_entry_set_pathname(entry, target.c_str());
    if (archive_write_header(out.get(), entry) != ARCHIVE_OK)
      return "Could not write the update's files: " + std::string(archive_error_string(out.get()));
    if (archive_entry_size(entry) > 0) {
      const void* block = nullptr;
      size_t size = 0;
      la_int64_t offset = 0;
      std::uintmax_t extent = 0;  // how far into the file the blocks reach
      while ((rc = archive_read_data_block(in.get(), &block, &size, &offset)) == ARCHIVE_OK) {
        const auto end = static_cast<std::uintmax_t>(offset) + size;
        if (offset < 0 || end > static_cast<std::uintmax_t>(declared)) return too_large_text();
        extent = std::max(extent, end);
        if (archive_write_data_block(out.get(), block, size, offset) != ARCHIVE_OK)
          return "Could not write the update's files: " +
                 std::string(archive_error_string(out.get()));
      }
      if (rc != ARCHIVE_EOF)
        return std::string("The update package is damaged: ") + archive_error_string(in.get());
      unpacked += extent;
    }
    if (archive_write_finish_entry(out.get()) != ARCHIVE_OK)
      return "Could not write the update's files: " + std::string(archive_error_string(out.get()));
  }
  if (archive_write_close(out.get()) != ARCHIVE_OK)
    return "Could not write the update's files: " + std::string(archive_error_string(out.get()));
  return std::nullopt;
}

bool is_runnable_file(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IXUSR);
}

// Removes a folder left from an update; a leftover is harmless, so errors
// are ignored.
void remove_quietly(const fs::path& path) {
  std::error_code ignored;
  fs::remove_all(path, ignored);
}

// Staging folders are named after the installed folder: "<name>.update-"
// and six letters or digits from mkdtemp, with ".old" once they hold the old
// files.
std::string staging_prefix(const fs::path& root) { return root.filename().string() + ".update-"; }

bool is_staging_name(const std::string& name, const std::string& prefix) {
  if (!name.starts_with(prefix)) return false;
  std::string_view rest = std::string_view(name).substr(prefix.size());
  if (rest.ends_with(".old")) rest.remove_suffix(4);
  return rest.size() == 6 &&
         std::all_of(rest.begin(), rest.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

// Removes what an install that was killed left beside root: only folders of
// ours by name, never a link or what it points to.
void remove_stale_staging(const fs::path& root) {
  std::error_code ec;
  const std::string prefix = staging_prefix(root);
  std::vector<fs::path> stale;
  for (fs::directory_iterator it(root.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code type_error;
    if (is_staging_name(it->path().filename().string(), prefix) &&
        it->symlink_status(type_error).type() == fs::file_type::directory)
      stale.push_back(it->path());
  }
  for (const fs::path& path : stale) remove_quietly(path);
}

// Puts staging where root is; returns where the old files ended up.
Result<fs::path> swap_in(const fs::path& staging, const fs::path& root) {
  const auto failed = [](int err) {
    return Result<fs::path>::failure("Could not put the update in place: " + errno_text(err));
  };
  // One atomic exchange where the file system offers it.
  if (::renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, root.c_str(), RENAME_EXCHANGE) == 0)
    return staging;
  if (errno != EINVAL && errno != ENOSYS) return failed(errno);
  // Otherwise two renames, undoing the first if the second fails.
  fs::path old_files = staging.string() + ".old";
  if (::rename(root.c_str(), old_files.c_str()) != 0) return failed(errno);
  if (::rename(staging.c_str(), root.c_str()) != 0) {
    int err = errno;
    ::rename(old_files.c_str(), root.c_str());
    return failed(err);
  }
  return old_files;
}

}  // namespace

fs::path running_program() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : exe;
}

InstallLayout running_install_layout() { return running_install_layout("bin/brindle"); }

struct StagedInstall::State {
  InstallLayout layout;
  fs::path root;                  // canonical
  unsigned root_mode = 0;         // the installed folder's permissions
  int parent_fd = -1;             // locked while the install lasts
  fs::path staging;               // removed unless swapped in
  int package_fd = -1;

  ~State() {
    if (package_fd >= 0) ::close(package_fd);
    if (!staging.empty()) remove_quietly(staging);
    if (parent_fd >= 0) ::close(parent_fd);
  }
};

StagedInstall::StagedInstall(std::unique_ptr<State> state) : state_(std::move(state)) {}

Staging begin_install(const InstallLayout& layout) {
  std::error_code ec;
  // Member paths are written below the staging folder's full path, which must
  // not pass through a symbolic link.
  fs::path root = layout.root.empty() ? fs::path() : fs::canonical(layout.root, ec);
  if (ec || !root.is_absolute() || !fs::is_regular_file(root / kInstallMarker, ec))
    return Staging::failure(
        "This copy of Brindle is not in a folder of its own and cannot update itself");

  auto staged = std::make_unique<StagedInstall::State>();
  staged->layout = layout;
  staged->root = root;
  struct stat root_stat {};
  if (::stat(root.c_str(), &root_stat) != 0)
    return Staging::failure("Could not read the program's folder: " + errno_text(errno));
  staged->root_mode = root_stat.st_mode & 07777;

  // One install at a time in this folder, also across copies of the program,
  // so that clearing leftovers never takes a folder another install is using.
  staged->parent_fd = ::open(root.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (staged->parent_fd < 0)
    return Staging::failure("Could not open the folder that holds the program: " +
                            errno_text(errno));
  if (::flock(staged->parent_fd, LOCK_EX | LOCK_NB) != 0)
    return Staging::failure("Another copy of Brindle is installing an update");
  remove_stale_staging(root);

  std::string pattern = (root.parent_path() / (staging_prefix(root) + "XXXXXX"));
  if (!::mkdtemp(pattern.data()))
    return Staging::failure("Could not make a folder beside the program's folder: " +
                            errno_text(errno));
  staged->staging = pattern;

  // Without a name it can never be swapped in with the program's files, and
  // it is gone as soon as it is closed, however the install ends.
  staged->package_fd = ::open(staged->staging.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (staged->package_fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR)) {
    std::string name = (staged->staging / ".package-XXXXXX").string();
    staged->package_fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (staged->package_fd >= 0) ::unlink(name.c_str());
  }
  if (staged->package_fd < 0)
    return Staging::failure("Could not make a file for the download: " + errno_text(errno));
  return std::unique_ptr<StagedInstall>(new StagedInstall(std::move(staged)));
}

StagedInstall::~StagedInstall() = default;

PackageFile StagedInstall::package_file() const { return {state_->package_fd}; }

// Only this process holds the file, which has no name: it is sealed already.
Result<PackageFile> StagedInstall::seal() { return package_file(); }

Status StagedInstall::install() {
  State& s = *state_;
  if (auto error = unpack(s.package_fd, s.staging)) return error;
  std::error_code ec;
  if (!is_runnable_file(s.staging / s.layout.program) ||
      !fs::is_regular_file(s.staging / kInstallMarker, ec))
    return "The update package does not hold the program";
  if (::chmod(s.staging.c_str(), s.root_mode) != 0)
    return "Could not prepare the update's folder: " + errno_text(errno);

  const Result<fs::path> old_files = swap_in(s.staging, s.root);
  if (!old_files) return old_files.error();
  s.staging.clear();  // it is the installed folder now
  remove_quietly(*old_files);
  return std::nullopt;
}

}  // namespace brindle::update
