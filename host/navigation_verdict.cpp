#include "host/navigation_verdict.hpp"

#include "core/sites/page_host.hpp"
#include "core/url/url.hpp"
#include "host/content_rules.hpp"

namespace brindle::host {

namespace {

// The viewer's own documents, as the rule list lets them through.
bool pdf_viewer(const url::Url& address) {
  return address.scheme() == kPdfViewerScheme && address.host() == "pdfjs" &&
         address.username().empty() && address.password().empty() && !address.port_number();
}

bool rules_refuse(const url::Url& address, const std::vector<Site>& rules) {
  // The engine never puts about: documents before the list.
  if (address.scheme() == "about") return false;
  if (pdf_viewer(address)) return false;
  return !is_allowed(address, rules);
}

}  // namespace

bool rules_refuse(std::string_view address, const std::vector<Site>& rules) {
  const std::optional<url::Url> parsed = url::parse(address);
  return !parsed || rules_refuse(*parsed, rules);
}

Verdict navigation_verdict(std::string_view address, bool history, const std::vector<Site>& saved,
                           const std::vector<Site>* rules) {
  const std::optional<url::Url> parsed = url::parse(address);
  if (!parsed) return Verdict::refuse_silently;
  if (is_allowed(*parsed, saved)) return Verdict::use;
  // The engine's PDF viewer shows a document of the page in a frame; a page
  // sent there itself is undone when it commits.
  if (pdf_viewer(*parsed)) return Verdict::use;
  // A page cannot open a data: address in itself (the engine refuses that on
  // its own), so one that reaches the decision is a frame's.
  if (parsed->scheme() == "data") return Verdict::refuse_silently;
  // An about: document is empty or written by the page itself (srcdoc): a
  // frame shows nothing from elsewhere, and a page sent there is undone when
  // it commits.
  if (parsed->scheme() == "about") return Verdict::use;
  if (!history && rules != nullptr && rules_refuse(*parsed, *rules)) {
    return Verdict::leave_to_rules;
  }
  return Verdict::refuse_and_report;
}

bool page_may_stay(std::string_view address, const std::vector<Site>& saved) {
  const std::optional<url::Url> parsed = url::parse(address);
  return parsed && is_allowed(*parsed, saved);
}

FailureReport failure_report(std::string_view address, LoadFailure cause,
                             const std::vector<Site>& saved) {
  switch (cause) {
    case LoadFailure::blocked_by_rules:
      // An address the saved sites allow by now (the list was being renewed)
      // is no refusal.
      return page_may_stay(address, saved) ? FailureReport::none : FailureReport::blocked;
    case LoadFailure::unreachable: {
      // Only a saved site's web page is worth a card; anything else never
      // got this far.
      const std::optional<url::Url> parsed = url::parse(address);
      const bool web = parsed && (parsed->scheme() == "http" || parsed->scheme() == "https");
      return web && page_may_stay(address, saved) ? FailureReport::unreachable
                                                  : FailureReport::none;
    }
    case LoadFailure::other:
      break;
  }
  return FailureReport::none;
}

std::vector<bool> kept_menu_items(const std::vector<MenuItem>& items) {
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::vector<bool> kept(items.size(), false);
  std::size_t separator = kNone;  // one waiting for a kept item after it
  bool any_kept = false;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i] == MenuItem::separator) {
      if (any_kept && separator == kNone) separator = i;
    } else if (items[i] != MenuItem::other) {
      kept[i] = true;
      if (separator != kNone) kept[separator] = true;
      separator = kNone;
      any_kept = true;
    }
  }
  return kept;
}

}  // namespace brindle::host
