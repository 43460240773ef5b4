#pragma once

#include <concepts>
#include <exception>
#include <optional>
#include <utility>

#include "state/state_error.h"

namespace zovra::state {

// Loading, data or error of an asynchronous computation. While a new computation runs, the
// previous data or error stays readable; how the loading began decides what `when` shows:
// after an invalidation (a refresh) the previous outcome, after a change of an input (a
// reload) the loading branch.
template <typename T>
class AsyncValue {
 public:
  static AsyncValue loading() {
    AsyncValue value;
    value._loading = true;
    return value;
  }

  static AsyncValue data(T data) {
    AsyncValue value;
    value._value.emplace(std::move(data));
    return value;
  }

  static AsyncValue error(std::exception_ptr error) {
    AsyncValue value;
    value._error = error;
    return value;
  }

  bool isLoading() const { return _loading; }
  bool hasValue() const { return _value.has_value(); }
  bool hasError() const { return static_cast<bool>(_error); }
  bool isRefreshing() const { return _loading && _start == Start::refresh; }
  bool isReloading() const { return _loading && _start == Start::reload; }

  // The data of this outcome, or of the previous one while loading or failed.
  const std::optional<T>& value() const { return _value; }
  std::exception_ptr error() const { return _error; }

  // The data; rethrows the error when there is no data.
  const T& requireValue() const {
    if (_value) return *_value;
    if (_error) std::rethrow_exception(_error);
    throw StateError("The asynchronous value holds no data yet");
  }

  // A new computation begins; what this value holds stays readable.
  AsyncValue asLoading(bool refresh) const {
    AsyncValue next = *this;
    next._loading = true;
    next._start = (_value || _error) ? (refresh ? Start::refresh : Start::reload) : Start::fresh;
    return next;
  }

  // The computation failed; the data of the previous outcome stays readable.
  AsyncValue withError(std::exception_ptr error) const {
    AsyncValue next;
    next._value = _value;
    next._error = error;
    return next;
  }

  template <typename OnData, typename OnError, typename OnLoading>
  auto when(OnData onData, OnError onError, OnLoading onLoading) const {
    if (_loading && !(isRefreshing() && (_value || _error))) return onLoading();
    if (_error) return onError(_error);
    return onData(*_value);
  }

  bool operator==(const AsyncValue& other) const {
    if (_loading != other._loading || _start != other._start || _error != other._error) return false;
    if (_value.has_value() != other._value.has_value()) return false;
    if (!_value) return true;
    if constexpr (std::equality_comparable<T>) {
      return *_value == *other._value;
    } else {
      return false;
    }
  }

 private:
  enum class Start { fresh, refresh, reload };

  AsyncValue() = default;

  std::optional<T> _value;
  std::exception_ptr _error;
  bool _loading = false;
  Start _start = Start::fresh;
};

}  // namespace zovra::state
