#include "host/rule_list.hpp"

#include <utility>

namespace brindle::host {

unsigned RuleList::begin(std::vector<Site> sites) {
  compiling_ = std::move(sites);
  in_place_.reset();
  return ++newest_;
}

bool RuleList::finished(unsigned compile) {
  if (compile != newest_ || !compiling_) return false;
  in_place_ = std::exchange(compiling_, std::nullopt);
  return true;
}

std::string RuleList::take_left_to_list() { return std::exchange(left_to_list_, {}); }

}  // namespace brindle::host
