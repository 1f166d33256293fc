#pragma once
// What the tests and the fuzz target need to hold the content rule list
// against the allow rule: a model of how the engine applies the list to a
// document load, a check that a url-filter stays within the syntax the
// engine accepts (so that the model, which uses std::regex, means the same
// as the engine), the verdict the list should give, and a generator of
// awkward addresses.

#include <cstdint>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "core/store/store.hpp"
#include "core/url/url.hpp"

namespace brindle::rules_model {

// The engine's matcher over one rule list, for document loads: every rule
// whose url-filter matches the serialised address applies, in list order;
// "block" refuses, "ignore-previous-rules" cancels what came before.
// Filters match anywhere unless anchored, without regard to case unless the
// trigger says "url-filter-is-case-sensitive". Throws std::runtime_error on
// a list it does not understand.
class RuleList {
 public:
  explicit RuleList(std::string_view json);

  bool lets_through(std::string_view serialised) const;
  const std::vector<std::string>& filters() const { return filters_; }

 private:
  struct Rule {
    std::regex pattern;
    bool block;
  };
  std::vector<Rule> rules_;
  std::vector<std::string> filters_;
};

// Nothing when the pattern uses only what the engine's url-filter accepts
// and std::regex reads the same way: literal characters, backslash before
// punctuation, ".", classes "[...]" and "[^...]" with ranges, plain groups,
// the quantifiers "*", "+" and "?", "^" first and "$" last. Otherwise what
// is wrong.
std::optional<std::string> unsupported_syntax(std::string_view pattern);

// What the list should do with an address the parser accepted: an http(s)
// address passes exactly when the allow rule allows it; of every other
// scheme only the engine's PDF viewer passes. (about:blank, which the allow
// rule lets through, is never put to the list by the engine.)
bool should_pass(const url::Url& address, const std::vector<Site>& sites);

// Saved sites for a list of domains.
std::vector<Site> sites_for(const std::vector<std::string>& domains);

// Deterministic stream of address texts around the given saved domains:
// user information of every shape, hosts in every spelling, look-alikes,
// ports, the domains in path, query and fragment, other schemes, and random
// damage to all of it. Many do not parse; that is part of the point.
class AddressGenerator {
 public:
  AddressGenerator(std::uint32_t seed, const std::vector<std::string>& saved_domains);
  std::string next();

 private:
  std::size_t below(std::size_t n) { return rng_() % n; }
  bool chance(unsigned percent) { return below(100) < percent; }
  const std::string& pick(const std::vector<std::string>& from) { return from[below(from.size())]; }

  std::string host();
  std::string user_info();
  std::string hierarchical();
  std::string opaque();
  void damage(std::string& text);

  std::mt19937 rng_;
  std::vector<std::string> hosts_;    // whole hosts, many spellings
  std::vector<std::string> near_;     // spellings of the saved domains
  std::vector<std::string> domains_;  // plain names to hide elsewhere
};

}  // namespace brindle::rules_model
