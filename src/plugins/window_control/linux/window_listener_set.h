#pragma once

#include <memory>
#include <vector>

#include "plugins/window_control/linux/window_event.h"
#include "plugins/window_control/window_listener.h"

class QObject;

namespace zovra::plugins {

// The listeners of the window. An event goes to those added when it happened, each called
// on a later turn of the loop unless it was removed in between.
class WindowListenerSet {
 public:
  explicit WindowListenerSet(QObject& context);

  void add(std::shared_ptr<WindowListener> listener);
  void remove(const std::shared_ptr<WindowListener>& listener);
  void deliver(WindowEvent event) const;

 private:
  using Listeners = std::vector<std::shared_ptr<WindowListener>>;
  QObject& _context;
  std::shared_ptr<Listeners> _listeners;
};

}  // namespace zovra::plugins
