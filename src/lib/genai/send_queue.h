#pragma once

#include <coroutine>
#include <deque>

namespace zovra::genai {

// Lets one send run at a time; the others wait in the order in which they asked. Lives on the
// application's loop; a waiting send is resumed on a later turn, never inside the stack of the
// send that let it go.
class SendQueue {
 public:
  // Holding a Turn is the right to send; letting it go lets the next waiting send run.
  class Turn {
   public:
    explicit Turn(SendQueue* queue) : _queue(queue) {}
    Turn(Turn&& other) noexcept : _queue(other._queue) { other._queue = nullptr; }
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;
    Turn& operator=(Turn&&) = delete;
    ~Turn();

   private:
    SendQueue* _queue;
  };

  class Awaiter {
   public:
    explicit Awaiter(SendQueue& queue) : _queue(queue) {}
    bool await_ready() noexcept;
    void await_suspend(std::coroutine_handle<> waiting);
    Turn await_resume() noexcept { return Turn(&_queue); }

   private:
    SendQueue& _queue;
  };

  SendQueue() = default;
  SendQueue(const SendQueue&) = delete;
  SendQueue& operator=(const SendQueue&) = delete;

  Awaiter nextTurn() { return Awaiter(*this); }

 private:
  void release();

  bool _busy = false;
  std::deque<std::coroutine_handle<>> _waiting;
};

}  // namespace zovra::genai
