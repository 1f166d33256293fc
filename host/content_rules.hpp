#pragma once
// The content rule list that the engine applies to every document the content
// view loads, frames included. It refuses every document and then lets
// through, per saved site, exactly the addresses the allow rule allows, so
// that a frame of a site that is not saved stays empty.
//
// The rules must agree with is_allowed: tests check the two against each
// other over many addresses. A saved domain that the rule syntax cannot
// express safely gets no exception, so the list errs on the side of refusing.

#include <optional>
#include <string>
#include <vector>

#include "core/store/store.hpp"

namespace brindle::host {

// The url-filter pattern that matches exactly the http(s) addresses whose
// page host lies within `domain`; nothing for a domain it cannot express.
std::optional<std::string> domain_filter(const std::string& domain);

// The whole rule list as JSON text.
std::string content_rules_json(const std::vector<Site>& sites);

}  // namespace brindle::host
