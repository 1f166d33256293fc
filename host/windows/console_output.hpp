#pragma once
// The program writes UTF-8 to std::cout and std::cerr. A console shows
// bytes in its own code page, so while a stream goes to a console its text
// is handed over as UTF-16 instead; sent to a file or a pipe it stays UTF-8.

#include <memory>
#include <streambuf>

namespace brindle::windows {

class ConsoleOutput {
 public:
  // Takes over std::cout and std::cerr where they are consoles.
  ConsoleOutput();
  // Writes what is left and gives the streams back.
  ~ConsoleOutput();
  ConsoleOutput(const ConsoleOutput&) = delete;
  ConsoleOutput& operator=(const ConsoleOutput&) = delete;

 private:
  struct Taken {
    std::unique_ptr<std::streambuf> console;
    std::streambuf* before = nullptr;
  };
  Taken out_;
  Taken err_;
};

}  // namespace brindle::windows
