#pragma once
// What the guard knows of the content rule list in the engine: which saved
// sites the list in place was made from, and where the last address it was
// left to refuse led. The engine compiles a list in the background, and the
// parent may change the sites again meanwhile, so compiles are numbered and
// only the newest one counts; between a change and its list being in place
// no list counts, and the guard refuses by itself what a stale list would
// let through.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/store/store.hpp"

namespace brindle::host {

class RuleList {
 public:
  // A list for `sites` is being compiled; returns its number. From now
  // until it is in place, no list counts.
  unsigned begin(std::vector<Site> sites);
  // The compile numbered `compile` has finished. True when it is the
  // newest one, so the engine is to put it in place; its sites then count.
  // An older compile, finished late, is dropped.
  bool finished(unsigned compile);
  // A compile that failed leaves no list counting until the next one.
  // The saved sites of the list in place; null while none counts.
  const std::vector<Site>* in_place() const { return in_place_ ? &*in_place_ : nullptr; }

  // The engine's one web process serves every site, so a redirect that the
  // list refuses fails under the address the load began with, which the
  // saved sites allow; the last address left to the list says where the
  // page was really sent.
  void left_to_list(std::string_view address) { left_to_list_ = address; }
  bool has_left_to_list() const { return !left_to_list_.empty(); }
  // The address, once: a second failure is not reported twice.
  std::string take_left_to_list();

 private:
  unsigned newest_ = 0;
  std::optional<std::vector<Site>> compiling_;  // the sites of the newest compile
  std::optional<std::vector<Site>> in_place_;
  std::string left_to_list_;
};

}  // namespace brindle::host
