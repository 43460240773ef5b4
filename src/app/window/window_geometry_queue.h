#pragma once

#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include <QCoro/QCoroTask>

#include "async/completion.h"
#include "state/provider.h"

namespace zovra::app {

// The one way the window's size and place are changed while it is, or turns into or out of,
// the strip. A change is a short run of window calls (set the minimum size, read the bounds,
// set them ...); interleaved, two runs would mix an old height's bounds with a new one's
// minimum. So the changes run one at a time, in the order they were asked for, and a change
// that is still waiting when a newer one of the same kind is asked for is dropped: of each kind
// only the latest request is applied, and never an older one after it.
class WindowGeometryQueue final : public std::enable_shared_from_this<WindowGeometryQueue> {
 public:
  // Makes the window calls of one change. It should be a plain function that hands its values
  // to a coroutine, not a capturing lambda coroutine (the lambda ends before the coroutine).
  using Change = std::function<QCoro::Task<void>()>;

  // The strip's height (its task rows, the picker, a picked patient).
  static constexpr const char* kStripHeight = "stripHeight";
  // The way back to the large window.
  static constexpr const char* kLargeWindow = "largeWindow";
  // The window shrunk into the strip and placed, as it leaves the user's way. A kind of its
  // own: a strip height asked for after it must not drop it, since on the large window a
  // height alone changes nothing.
  static constexpr const char* kStripPlace = "stripPlace";
  // Reading where the user has left the window: between changes, so that the size and the
  // place read belong to one geometry.
  static constexpr const char* kReadPlace = "readPlace";

  // Completes once the change has been applied, or dropped for a newer one of its kind;
  // rethrows the failure of a window call, which ends that change only.
  QCoro::Task<void> apply(std::string kind, Change change);

  // No change running or waiting.
  bool idle() const { return !_running && _waiting.empty(); }

 private:
  struct Entry {
    std::string kind;
    Change change;
    std::shared_ptr<async::Completion> done = async::Completion::create();
    std::exception_ptr error;
  };

  static QCoro::Task<void> drain(std::shared_ptr<WindowGeometryQueue> self);

  std::deque<std::shared_ptr<Entry>> _waiting;
  bool _running = false;
};

// The window's one geometry queue, kept for the run.
extern const state::Provider<std::shared_ptr<WindowGeometryQueue>> windowGeometryQueueProvider;

}  // namespace zovra::app
