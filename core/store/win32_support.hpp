#pragma once
// What the Windows parts of the store and the policy share: handles and
// system memory that free themselves, the system's errors and account names
// as UTF-8, and bounded reading from an open file. Windows only.

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brindle::win32 {

// A file or folder handle, closed when it goes.
class Handle {
 public:
  explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
  ~Handle() {
    if (valid()) ::CloseHandle(handle_);
  }
  Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  Handle& operator=(Handle&&) = delete;

  // Closes the handle held, if any, and holds `handle` instead.
  void reset(HANDLE handle = INVALID_HANDLE_VALUE) {
    if (valid()) ::CloseHandle(handle_);
    handle_ = handle;
  }
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }

 private:
  HANDLE handle_;
};

// Memory the system allocated with LocalAlloc: security descriptors, SIDs
// and their texts.
struct LocalFreer {
  void operator()(void* memory) const { ::LocalFree(memory); }
};
template <typename T>
using LocalPtr = std::unique_ptr<T, LocalFreer>;

// UTF-16 as UTF-8; a lone surrogate becomes U+FFFD.
std::string utf8(std::wstring_view text);

// Why a call failed, in a few words for a message: the words the Linux
// program uses where it has such ("Permission denied"), else the system's
// own.
std::string error_text(DWORD code);

// Appends the rest of an open file to `text`, stopping once it holds more
// than `max_bytes` (so a larger file shows as larger). False on a read
// error, which GetLastError() then tells.
bool read_capped(HANDLE file, std::uintmax_t max_bytes, std::string& text);

// The SID of the account this process runs as (its token's user); empty
// when it cannot be read.
std::vector<BYTE> current_user_sid();

// "S-1-5-..." of a SID; empty when it is not valid.
std::wstring sid_text(PSID sid);

// The account's name as "DOMAIN\name", or its "S-1-..." form when the
// system does not know it.
std::string account_name(PSID sid);

}  // namespace brindle::win32
