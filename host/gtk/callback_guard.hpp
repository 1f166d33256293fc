#pragma once
// The engine and GTK call our handlers from their C code, which no exception
// may unwind (the program would end). A guarded handler drops a failure -
// the program writes no log - and gives the signal its safe answer.

#include <type_traits>

#include <webkit/webkit.h>

namespace brindle::host::gtk {

template <auto handler, auto fallback>
struct Guarded;

template <typename R, typename... A, R (*handler)(A...), auto fallback>
struct Guarded<handler, fallback> {
  static R call(A... args) noexcept {
    try {
      return handler(args...);
    } catch (...) {
      if constexpr (std::is_void_v<R>) {
        return;
      } else if constexpr (std::is_pointer_v<R>) {
        return nullptr;
      } else {
        return static_cast<R>(fallback);
      }
    }
  }
};

// A handler that answers fallback (nothing, or a null pointer, for handlers
// that return those) when it fails.
template <auto handler, auto fallback = 0>
GCallback guarded() {
  return reinterpret_cast<GCallback>(&Guarded<handler, fallback>::call);
}

// A "decide-policy" handler that refuses what it was asked when it fails.
template <gboolean (*handler)(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType,
                              gpointer)>
GCallback guarded_policy() {
  return G_CALLBACK(+[](WebKitWebView* view, WebKitPolicyDecision* decision,
                        WebKitPolicyDecisionType type, gpointer data) noexcept -> gboolean {
    try {
      return handler(view, decision, type, data);
    } catch (...) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
  });
}

}  // namespace brindle::host::gtk
