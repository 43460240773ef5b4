/*
 * Runs window geometry changes one at a time through a single detached drain coroutine. apply
 * wraps a change in an Entry, completes and removes any waiting entry of the same kind, queues the
 * new one and starts drain when none runs. drain takes entries from the front, runs each, stores
 * any exception in the entry and completes it, then clears _running once the deque is empty.
 */
#include "app/window/window_geometry_queue.h"

#include <algorithm>

#include "async/detached.h"

namespace zovra::app {

QCoro::Task<void> WindowGeometryQueue::apply(std::string kind, Change change) {
  auto self = shared_from_this();
  auto entry = std::make_shared<Entry>();
  entry->kind = std::move(kind);
  entry->change = std::move(change);
  for (auto waiting = _waiting.begin(); waiting != _waiting.end();) {
    if ((*waiting)->kind != entry->kind) {
      ++waiting;
      continue;
    }
    (*waiting)->done->complete();
    waiting = _waiting.erase(waiting);
  }
  _waiting.push_back(entry);
  if (!_running) {
    _running = true;
    // drain holds `self`, so the queue lives until the deque is empty even if every caller has let
    // it go.
    async::startDetached(drain(self));
  }
  co_await entry->done->wait();
  if (entry->error) std::rethrow_exception(entry->error);
}

QCoro::Task<void> WindowGeometryQueue::drain(std::shared_ptr<WindowGeometryQueue> self) {
  while (!self->_waiting.empty()) {
    std::shared_ptr<Entry> entry = self->_waiting.front();
    self->_waiting.pop_front();
    try {
      QCoro::Task<void> running = entry->change();
      co_await std::move(running);
    } catch (...) {
      entry->error = std::current_exception();
    }
    entry->done->complete();
  }
  self->_running = false;
}

const state::Provider<std::shared_ptr<WindowGeometryQueue>> windowGeometryQueueProvider(
    "windowGeometryQueueProvider", state::Lifetime::keepAlive,
    [](state::Ref) { return std::make_shared<WindowGeometryQueue>(); });

}  // namespace zovra::app
