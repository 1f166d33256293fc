#include "host/trace.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace brindle::host {

namespace {

std::FILE* trace_file() {
  // Read once: the program does not change its own environment.
  static std::FILE* file = [] {
    const char* path = std::getenv("BRINDLE_TRACE");
    return path != nullptr && *path != '\0' ? std::fopen(path, "a") : nullptr;
  }();
  return file;
}

}  // namespace

void trace(std::string_view step, std::string_view detail) {
  std::FILE* file = trace_file();
  if (file == nullptr) return;
  static std::mutex lock;
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::steady_clock::now().time_since_epoch())
                          .count();
  const std::lock_guard hold(lock);
  std::fprintf(file, "%lld %.*s %.*s\n", static_cast<long long>(micros),
               static_cast<int>(step.size()), step.data(), static_cast<int>(detail.size()),
               detail.data());
  std::fflush(file);
}

}  // namespace brindle::host
