#pragma once
// The content rule list that the engine applies to every document the content
// view loads, frames included. It refuses every document and then lets
// through, per saved site, exactly the http(s) addresses the allow rule
// allows, so that a frame of a site that is not saved stays empty. The
// engine's own PDF viewer, a frame of this scheme, is let through as well.
//
// The rules must agree with is_allowed: tests check the two against each
// other over many addresses. A saved domain that the rule syntax cannot
// express safely gets no exception, so the list errs on the side of refusing.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/store/store.hpp"

namespace brindle::host {

// The scheme of the frame in which the engine shows a PDF.
inline constexpr std::string_view kPdfViewerScheme = "webkit-pdfjs-viewer";

// The url-filter pattern that matches exactly the serialised http(s)
// addresses whose page host lies within `domain`; nothing for a domain it
// cannot express.
std::optional<std::string> domain_filter(const std::string& domain);

// The whole rule list as JSON text.
std::string content_rules_json(const std::vector<Site>& sites);

}  // namespace brindle::host
