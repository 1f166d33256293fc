/*
 * Puts a buffer of its own under std::cout and std::cerr where their handle is a console, and
 * turns the UTF-8 they carry into UTF-16 for WriteConsoleW. Text gathers there until a newline, a
 * full chunk or a flush, and then goes out up to the last complete character. The earlier stream
 * buffers are remembered so that the destructor can put them back, which must happen before the
 * new ones are destroyed.
 */
#include "host/windows/console_output.hpp"

#include <windows.h>

#include <cstring>
#include <iostream>
#include <string>

namespace brindle::windows {

namespace {

// How many bytes at the end of `text` begin a UTF-8 sequence that is not
// complete yet; they wait for the rest, so a character split between two
// writes is still shown as one.
size_t incomplete_tail(const std::string& text) {
  const size_t size = text.size();
  for (size_t back = 1; back <= 3 && back <= size; ++back) {
    const auto byte = static_cast<unsigned char>(text[size - back]);
    if ((byte & 0xC0) == 0x80) continue;
    // A lead byte tells the length of its character. If the text ends in E2 82, the loop passes 82
    // and finds E2 at back 2; it needs 3 bytes, so 2 are held back. Once AC has come, back is 3
    // and nothing waits.
    const size_t needed = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    return needed > back ? back : 0;
  }
  return 0;
}

class ConsoleBuffer final : public std::streambuf {
 public:
  explicit ConsoleBuffer(HANDLE console) : console_(console) {}
  // Writes an incomplete tail too, since no more bytes can come to finish it.
  ~ConsoleBuffer() override { write(pending_.size()); }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    pending_.push_back(traits_type::to_char_type(c));
    if (c == '\n' || pending_.size() >= kChunk) flush_complete();
    return c;
  }

  std::streamsize xsputn(const char* text, std::streamsize count) override {
    pending_.append(text, static_cast<size_t>(count));
    if (pending_.size() >= kChunk || std::memchr(text, '\n', static_cast<size_t>(count)) != nullptr)
      flush_complete();
    return count;
  }

  int sync() override { return flush_complete() ? 0 : -1; }

 private:
  static constexpr size_t kChunk = 4096;

  bool flush_complete() { return write(pending_.size() - incomplete_tail(pending_)); }

  // Shows the first `bytes` of what is pending; bytes that are not UTF-8
  // show as U+FFFD.
  bool write(size_t bytes) {
    if (bytes == 0) return true;
    const int length = static_cast<int>(bytes);
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, pending_.data(), length, nullptr, 0);
    std::wstring wide(static_cast<size_t>(size > 0 ? size : 0), L'\0');
    if (size > 0) ::MultiByteToWideChar(CP_UTF8, 0, pending_.data(), length, wide.data(), size);
    pending_.erase(0, bytes);
    const wchar_t* next = wide.data();
    size_t left = wide.size();
    while (left > 0) {
      DWORD written = 0;
      const DWORD ask = static_cast<DWORD>(left < kChunk ? left : kChunk);
      // The call may take fewer units than asked, so the loop goes on from what was written; zero
      // counts as failure, or the loop might never end.
      if (!::WriteConsoleW(console_, next, ask, &written, nullptr) || written == 0) return false;
      next += written;
      left -= written;
    }
    return true;
  }

  HANDLE console_;
  std::string pending_;
};

std::unique_ptr<std::streambuf> console_buffer(DWORD which) {
  const HANDLE handle = ::GetStdHandle(which);
  DWORD mode = 0;
  // GetConsoleMode fails for a file or a pipe, which leaves such a stream as it was.
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE || !::GetConsoleMode(handle, &mode))
    return nullptr;
  return std::make_unique<ConsoleBuffer>(handle);
}

}  // namespace

ConsoleOutput::ConsoleOutput() {
  if ((out_.console = console_buffer(STD_OUTPUT_HANDLE))) {
    // Earlier text must leave through the old buffer before the swap.
    std::cout.flush();
    out_.before = std::cout.rdbuf(out_.console.get());
  }
  if ((err_.console = console_buffer(STD_ERROR_HANDLE))) {
    std::cerr.flush();
    err_.before = std::cerr.rdbuf(err_.console.get());
  }
}

ConsoleOutput::~ConsoleOutput() {
  if (out_.console) {
    std::cout.flush();
    std::cout.rdbuf(out_.before);
  }
  if (err_.console) {
    std::cerr.flush();
    std::cerr.rdbuf(err_.before);
  }
}

}  // namespace brindle::windows
