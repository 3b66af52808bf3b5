#pragma once
// The answer type of every use case: a success holding the data or a failure holding the error.
#include <exception>
#include <optional>
#include <type_traits>
#include <string>
#include <utility>
#include <variant>

#include "corvanta/core/model/value.h"

namespace corvanta {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
class ResultStateSuccess {
 public:
  explicit ResultStateSuccess(T data) : data_(std::move(data)) {}

  const T& data() const noexcept { return data_; }
  ResultStateSuccess copy(T data) const { return ResultStateSuccess(std::move(data)); }

  std::string toString() const { return "Success(data=" + textOf(data_) + ")"; }
  std::int32_t hashCode() const noexcept { return hashOf(data_); }
  // Only the held data decides; the item type plays no part.
  template <class U>
  friend bool operator==(const ResultStateSuccess& a, const ResultStateSuccess<U>& b) {
    return a.data() == b.data();
  }

 private:
  T data_;
};

// Fits every item type: it holds no data.
class ResultStateFailure {
 public:
  explicit ResultStateFailure(std::exception_ptr exception = nullptr) noexcept
      : exception_(std::move(exception)) {}

  const std::exception_ptr& exception() const noexcept { return exception_; }
  ResultStateFailure copy(std::exception_ptr exception) const noexcept {
    return ResultStateFailure(std::move(exception));
  }

  std::string toString() const { return "Failure(exception=" + errorText(exception_) + ")"; }
  std::int32_t hashCode() const noexcept { return errorHash(exception_); }
  friend bool operator==(const ResultStateFailure& a, const ResultStateFailure& b) noexcept {
    return errorsEqual(a.exception_, b.exception_);
  }

 private:
  std::exception_ptr exception_;
};

template <class T>
class ResultState {
 public:
  using Success = ResultStateSuccess<T>;
  using Failure = ResultStateFailure;

  ResultState(Success success) : state_(std::move(success)) {}  // NOLINT: implicit by design
  ResultState(Failure failure) : state_(std::move(failure)) {}   // NOLINT: implicit by design

  static ResultState success(T data) { return Success(std::move(data)); }
  static ResultState failure(std::exception_ptr exception) { return Failure(std::move(exception)); }

  bool isSuccess() const noexcept { return std::holds_alternative<Success>(state_); }
  bool isFailure() const noexcept { return !isSuccess(); }
  // The data of a success; null for a failure and for a success whose data is absent.
  const T* getOrNull() const noexcept {
    const Success* s = successOrNull();
    if (!s) return nullptr;
    if constexpr (IsOptional<T>::value) {
      if (!s->data().has_value()) return nullptr;
    }
    return &s->data();
  }
  // The success record (its data also when absent); null for a failure.
  const Success* successOrNull() const noexcept { return std::get_if<Success>(&state_); }
  // The error of a failure; null for a success or an absent error.
  std::exception_ptr exceptionOrNull() const noexcept {
    const auto* f = std::get_if<Failure>(&state_);
    return f ? f->exception() : nullptr;
  }

  std::string toString() const {
    return std::visit([](const auto& v) { return v.toString(); }, state_);
  }
  std::int32_t hashCode() const noexcept {
    return std::visit([](const auto& v) { return v.hashCode(); }, state_);
  }
  friend bool operator==(const ResultState& a, const ResultState& b) { return a.state_ == b.state_; }

 private:
  std::variant<Success, Failure> state_;
};

}  // namespace corvanta
