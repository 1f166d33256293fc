#pragma once
// A value, or the reason there is none: what a step that gives something
// back returns when it can fail (see "Reporting failures" in the README).
// The reason is words by default; a step whose caller branches on it names
// a typed reason instead, such as an error code from error_codes.hpp.

#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace brindle {

template <typename T, typename E = std::string>
class Result {
 public:
  using value_type = T;
  using error_type = E;

  // Anything the value can be made from converts, as into T itself.
  template <typename U = T>
    requires(std::is_constructible_v<T, U &&> &&
             !std::is_same_v<std::remove_cvref_t<U>, Result>)
  Result(U&& value) : value_(std::in_place, std::forward<U>(value)) {}  // NOLINT
  static Result failure(E why) {
    Result result;
    result.error_ = std::move(why);
    return result;
  }

  explicit operator bool() const { return value_.has_value(); }
  bool has_value() const { return value_.has_value(); }
  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  // The reason; an empty E when there is a value.
  const E& error() const { return error_; }

 private:
  Result() = default;
  std::optional<T> value_;
  E error_{};
};

}  // namespace brindle
