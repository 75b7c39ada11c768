#pragma once
// Errors as values: the core never shows anything, it hands back a message
// that the window or the command-line tool presents.
#include <string>
#include <utility>
#include <variant>

namespace common {

struct Error {
  std::string message;
};

// A value, or the error `E` that says why there is none. A layer whose
// errors carry more than a message (the updater's failures, with their
// kind) names its own error type.
template <typename T, typename E = Error>
class [[nodiscard]] Result {
 public:
  Result(T value) : data_(std::move(value)) {}
  Result(E error) : data_(std::move(error)) {}

  bool ok() const { return std::holds_alternative<T>(data_); }
  explicit operator bool() const { return ok(); }
  T& value() & { return std::get<T>(data_); }
  const T& value() const& { return std::get<T>(data_); }
  T&& value() && { return std::get<T>(std::move(data_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  const E& error() const { return std::get<E>(data_); }

 private:
  std::variant<T, E> data_;
};

// Result of an operation that yields nothing but success or an error.
template <typename E>
class [[nodiscard]] Basic_Status {
 public:
  Basic_Status() = default;
  Basic_Status(E error) : error_(std::move(error)), failed_(true) {}
  static Basic_Status Ok() { return {}; }

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const E& error() const { return error_; }

 private:
  E error_{};
  bool failed_ = false;
};

using Status = Basic_Status<Error>;

}  // namespace common
