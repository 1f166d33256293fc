#pragma once
// A value, or the reason there is none: what a step that gives something
// back returns when it can fail (see "Reporting failures" in the README).

#include <optional>
#include <string>
#include <utility>

namespace brindle {

template <typename T>
class Result {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT: a value converts
  static Result failure(std::string why) {
    Result result;
    result.error_ = std::move(why);
    return result;
  }

  explicit operator bool() const { return value_.has_value(); }
  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  // Empty when there is a value.
  const std::string& error() const { return error_; }

 private:
  Result() = default;
  std::optional<T> value_;
  std::string error_;
};

}  // namespace brindle
