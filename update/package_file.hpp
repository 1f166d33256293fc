#pragma once
// The downloaded package as the platform holds it open, and the few things
// the updater does with it: write the download, then read it back to verify.
// One file per platform beside this one.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "core/errors/status.hpp"

namespace brindle::update {

// A file descriptor on POSIX, a HANDLE on Windows; not owned.
struct PackageFile {
  std::intptr_t native = -1;
  bool is_open() const { return native != -1; }
};

// Writes all of data at the file's position; the system's reason when it
// cannot.
Status write_all(PackageFile file, std::span<const char> data);

// Hands the file, from its start, to `each` in pieces of at most 64 KiB; the
// system's reason when it cannot be read.
Status read_each_piece(
    PackageFile file, const std::function<void(std::span<const std::uint8_t>)>& each);

// Hands the whole file to `use` at once, mapped read-only, so its pages are
// the file's and not the program's memory; the system's reason when it
// cannot be mapped.
Status read_mapped(
    PackageFile file, const std::function<void(std::span<const std::uint8_t>)>& use);

}  // namespace brindle::update
