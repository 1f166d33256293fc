#pragma once
// Replacing a file so that a reader finds the old or the new content in
// full, also after a crash or a power cut: a temporary file of its own next
// to the target, flushed, renamed over it, and the rename flushed.

#include <chrono>
#include <filesystem>
#include <string_view>

namespace brindle {

// A temporary file whose last write is older than this was left by a write
// that never finished (a crash, a power cut); the next write removes it.
inline constexpr std::chrono::minutes kStaleTemporaryAge{5};

// Writes `text` to <path>.XXXXXX.tmp (created exclusively, readable and
// writable by its owner alone, never through a link), flushes it, renames it
// over `path` and flushes the rename, after creating the folder if needed and
// removing stale temporaries of `path` (and `legacy_temporary`, a name in the
// same folder that earlier versions used, when given). Run as root over
// another user's file (Linux), the replacement keeps that file's owner and
// group. False when any step fails; the old file is then left as it was and
// the temporary file removed.
bool replace_file_durably(const std::filesystem::path& path, std::string_view text,
                          const std::filesystem::path& legacy_temporary = {});

}  // namespace brindle
