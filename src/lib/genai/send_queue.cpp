#include "genai/send_queue.h"

#include "async/loop.h"

namespace zovra::genai {

SendQueue::Turn::~Turn() {
  if (_queue) _queue->release();
}

bool SendQueue::Awaiter::await_ready() noexcept {
  if (_queue._busy) return false;
  _queue._busy = true;
  return true;
}

void SendQueue::Awaiter::await_suspend(std::coroutine_handle<> waiting) {
  _queue._waiting.push_back(waiting);
}

void SendQueue::release() {
  if (_waiting.empty()) {
    _busy = false;
    return;
  }
  // The queue stays busy: the turn passes straight to the next waiting send.
  const auto next = _waiting.front();
  _waiting.pop_front();
  async::postToLoop([next] { next.resume(); });
}

}  // namespace zovra::genai
