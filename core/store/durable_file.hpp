#pragma once
// Replacing a file so that a reader finds the old or the new content in
// full, also after a crash or a power cut: a temporary file of its own next
// to the target, flushed, renamed over it, and the folder flushed.

#include <chrono>
#include <filesystem>
#include <string_view>

namespace brindle {

// A temporary file whose last write is older than this was left by a write
// that never finished (a crash, a power cut); the next write removes it.
inline constexpr std::chrono::minutes kStaleTemporaryAge{5};

// Writes `text` to <path>.XXXXXX.tmp (created exclusively, owner-only, never
// through a link), flushes it, renames it over `path` and flushes the folder,
// after creating the folder if needed and removing stale temporaries of
// `path` (and `legacy_temporary`, a name in the same folder that earlier
// versions used, when given). Run as root over another user's file, the
// replacement keeps that file's owner and group. False when any step fails;
// the old file is then left as it was and the temporary file removed.
bool replace_file_durably(const std::filesystem::path& path, std::string_view text,
                          std::string_view legacy_temporary = {});

// Makes a rename in `folder` survive a power cut. File systems that cannot
// flush a folder count as done.
bool sync_folder(const std::filesystem::path& folder);

}  // namespace brindle
