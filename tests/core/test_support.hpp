#pragma once
// Shared fixtures: a fresh temporary folder per test and a clock that only
// moves when told to.

#include <chrono>
#include <filesystem>
#include <string>

#include "core/pin/pin_lock.hpp"

namespace brindle::testing {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

struct FakeClock {
  MonoInstant now = MonoInstant{} + std::chrono::hours(1);
  void advance(std::chrono::steady_clock::duration d) { now += d; }
  pin::Clock clock() {
    return [this] { return now; };
  }
};

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& text);

}  // namespace brindle::testing
