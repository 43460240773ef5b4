/*
 * Keeps timers ordered by due time, then by a creation counter; advance takes them out one by one,
 * setting the clock to each one's due time before running it.
 */
#include "async/manual_scheduler.h"

#include "async/loop.h"

namespace zovra::async {

ManualScheduler::ManualScheduler(QDateTime start)
    : _now(std::move(start)), _timers(std::make_shared<std::map<Key, std::function<void()>>>()) {}

Timer ManualScheduler::callAfter(std::chrono::milliseconds delay, std::function<void()> action) {
  Key key{_now.addMSecs(delay.count()), _sequence++};
  _timers->emplace(key, std::move(action));
  return Timer([weak = std::weak_ptr(_timers), key] {
    if (auto timers = weak.lock()) timers->erase(key);
  });
}

void ManualScheduler::advance(std::chrono::milliseconds duration) {
  const QDateTime target = _now.addMSecs(duration.count());
  runPendingWork();
  // The map is read anew on each pass, so a timer added by a callback that falls due within the
  // window fires too.
  while (!_timers->empty() && _timers->begin()->first.first <= target) {
    auto next = _timers->extract(_timers->begin());
    _now = next.key().first;
    next.mapped()();
    runPendingWork();
  }
  _now = target;
}

}  // namespace zovra::async
