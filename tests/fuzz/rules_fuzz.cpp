// libFuzzer target: the content rule list must let a document through
// exactly when the allow rule allows it. Input: site addresses as a parent
// would type them, one a line, then a NUL, then the address to judge
// (without a NUL, no site is saved). A line that begins with "P" is a site of
// the system policy instead, and a line "-" locks the local list. Each site
// address becomes a domain the way add_site makes one; the list, made from
// the policy's and the local sites together, read by the std::regex model of
// the engine's matcher, must agree with the allow rule on either list.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/sites/site_rules.hpp"
#include "host/content_rules.hpp"
#include "tests/host/rules_model.hpp"

namespace {

constexpr std::size_t kMaxSites = 16;

[[noreturn]] void fail(const char* what, const std::vector<brindle::Site>& sites,
                       const std::string& detail) {
  std::fprintf(stderr, "%s: %s\nsaved:", what, detail.c_str());
  for (const brindle::Site& site : sites) std::fprintf(stderr, " %s", site.domain.c_str());
  std::fprintf(stderr, "\n");
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\0');
  const std::string_view typed_sites = split == std::string_view::npos ? "" : input.substr(0, split);
  const std::string_view address = split == std::string_view::npos ? input : input.substr(split + 1);

  brindle::Store store;
  std::size_t start = 0;
  while (start < typed_sites.size() &&
         store.data.sites.size() + store.policy.sites.size() < kMaxSites) {
    std::size_t end = typed_sites.find('\n', start);
    if (end == std::string_view::npos) end = typed_sites.size();
    std::string_view line = typed_sites.substr(start, end - start);
    start = end + 1;
    if (line == "-") {
      store.policy.local_sites = false;
      continue;
    }
    const bool policy = line.starts_with('P');
    if (policy) line.remove_prefix(1);
    const brindle::sites::Added made = brindle::sites::make_site("", line);
    if (made) {
      // Every domain add_site can save must get its exception.
      if (!brindle::host::domain_filter(made->domain)) fail("no filter", {}, made->domain);
      (policy ? store.policy.sites : store.data.sites).push_back(*made);
    }
  }
  const std::vector<brindle::Site> sites = brindle::allowed_sites(store);

  const brindle::rules_model::RuleList list(brindle::host::content_rules_json(sites));
  for (const std::string& filter : list.filters()) {
    if (auto wrong = brindle::rules_model::unsupported_syntax(filter)) fail(wrong->c_str(), sites, filter);
  }

  const auto parsed = brindle::url::parse(address);
  if (!parsed) return 0;
  const std::string href = parsed->href();
  const auto again = brindle::url::parse(href);
  if (!again) return 0;  // the URL fuzz target's concern
  const bool engine = list.lets_through(href);
  const bool allowed = brindle::rules_model::should_pass(*again, store.policy.sites) ||
                       (store.policy.local_sites && brindle::rules_model::should_pass(*again, store.data.sites));
  if (engine != allowed) {
    fail(engine ? "list lets through what the allow rule refuses" : "list refuses what the allow rule allows",
         sites, href);
  }
  return 0;
}
