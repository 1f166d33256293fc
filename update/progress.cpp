/*
 * Turns install progress into the event payload and thins the download reports to those worth
 * sending.
 */
#include "update/progress.hpp"

namespace brindle::update {

Json progress_payload(const InstallProgress& progress) {
  const bool installing = progress.phase == InstallProgress::Phase::installing;
  return Json{{"phase", installing ? "installing" : "downloading"},
              {"percent", installing ? 100 : progress.percent}};
}

std::optional<int> ProgressThrottle::next(std::uint64_t received, std::uint64_t total,
                                          Clock::time_point now) {
  // An unknown size, or more bytes than announced, gives no share to report.
  if (total == 0 || received > total) return std::nullopt;
  // In floating point: a product of two sizes could pass 64 bits.
  const int percent = static_cast<int>(static_cast<double>(received) * 100.0 /
                                       static_cast<double>(total));
  // A repeated 100 also stops here.
  if (last_ && percent <= *last_) return std::nullopt;
  // With 250 ms, 42 arriving 100 ms after 41 is dropped and last_ stays 41.
  if (last_ && percent < 100 && now - last_time_ < interval_) return std::nullopt;
  last_ = percent;
  last_time_ = now;
  return percent;
}

}  // namespace brindle::update
