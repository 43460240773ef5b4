#pragma once

#include <coroutine>
#include <memory>
#include <vector>

#include <QCoro/QCoroTask>

namespace zovra::app {

// Something that happens once, for whoever needs to wait for it: a waiter that comes after
// it goes on at once, the earlier ones resume on a later turn of the loop. Used on the loop only.
class LoadSignal {
 public:
  bool completed() const { return _completed; }
  void complete();

  // Completes `signal` when it goes out of scope, however the work that holds it ends.
  class Completion {
   public:
    explicit Completion(std::shared_ptr<LoadSignal> signal) : _signal(std::move(signal)) {}
    ~Completion() { _signal->complete(); }
    Completion(const Completion&) = delete;
    Completion& operator=(const Completion&) = delete;

   private:
    std::shared_ptr<LoadSignal> _signal;
  };

  static QCoro::Task<void> wait(std::shared_ptr<LoadSignal> signal);

 private:
  bool _completed = false;
  std::vector<std::coroutine_handle<>> _waiters;
};

}  // namespace zovra::app
