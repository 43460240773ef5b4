/*
 * Wraps a cancel action that runs at most once: cancel, assignment over a live subscription and
 * destruction each take the action out before calling it.
 */
#include "async/subscription.h"

#include <utility>

namespace zovra::async {

Subscription::Subscription(std::function<void()> cancel) : _cancel(std::move(cancel)) {}

Subscription::Subscription(Subscription&& other) noexcept : _cancel(std::exchange(other._cancel, {})) {}

Subscription& Subscription::operator=(Subscription&& other) noexcept {
  if (this != &other) {
    cancel();
    _cancel = std::exchange(other._cancel, {});
  }
  return *this;
}

Subscription::~Subscription() { cancel(); }

void Subscription::cancel() {
  if (auto cancel = std::exchange(_cancel, {})) cancel();
}

}  // namespace zovra::async
