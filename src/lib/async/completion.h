#pragma once

#include <coroutine>
#include <memory>
#include <vector>

namespace zovra::async {

// A one-shot signal without a value that any number of coroutines can wait for: waiting on a
// completed signal goes on at once, the others are resumed on later turns of the loop, never
// inside the stack of the code that completed it. Used on the loop only; share it through a
// shared_ptr so that it outlives its waiters.
class Completion : public std::enable_shared_from_this<Completion> {
 public:
  class Awaiter {
   public:
    explicit Awaiter(std::shared_ptr<Completion> completion) : _completion(std::move(completion)) {}
    bool await_ready() const noexcept { return _completion->_completed; }
    void await_suspend(std::coroutine_handle<> waiting) { _completion->_waiting.push_back(waiting); }
    void await_resume() const noexcept {}

   private:
    std::shared_ptr<Completion> _completion;
  };

  static std::shared_ptr<Completion> create() { return std::make_shared<Completion>(); }
  // A signal that is completed already.
  static std::shared_ptr<Completion> completedOne();

  // Later calls do nothing.
  void complete();
  bool completed() const { return _completed; }
  Awaiter wait() { return Awaiter(shared_from_this()); }

 private:
  bool _completed = false;
  std::vector<std::coroutine_handle<>> _waiting;
};

}  // namespace zovra::async
