#pragma once
// How far an install has come, for the page's update banner: the share of
// the package downloaded, then the install itself. Told sparingly, as each
// report crosses to the main thread and redraws part of the page.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#include "core/commands/answer.hpp"  // Json

namespace brindle::update {

struct InstallProgress {
  enum class Phase { downloading, installing };
  Phase phase = Phase::downloading;
  int percent = 0;  // of the package downloaded; 100 while installing
};

// Called on the updater's thread.
using ProgressReport = std::function<void(const InstallProgress&)>;

// The "update_progress" event's payload: {"phase": "downloading", "percent": 42}
// or {"phase": "installing", "percent": 100}.
Json progress_payload(const InstallProgress& progress);

// Lets a share through when it is a higher whole percent than the last one
// let through and at least `interval` has passed since then; the first
// share and the whole (100) are never held back. Nothing while the size is
// unknown.
class ProgressThrottle {
 public:
  using Clock = std::chrono::steady_clock;
  explicit ProgressThrottle(std::chrono::milliseconds interval = std::chrono::milliseconds(250))
      : interval_(interval) {}

  std::optional<int> next(std::uint64_t received, std::uint64_t total, Clock::time_point now);

 private:
  std::chrono::milliseconds interval_;
  std::optional<int> last_;
  Clock::time_point last_time_{};
};

}  // namespace brindle::update
