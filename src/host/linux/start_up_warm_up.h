#pragma once

#include <thread>

namespace zovra::host {

// Does on another core what the start would otherwise do on the main thread before its first
// view, while the application module starts: reads the system's fonts into Qt's font database
// (the longest step of a first layout), connects to the session bus (Qt's accessibility bridge
// waits for that connection when the loop starts) and loads Qt's network-information plugins
// (the connectivity check loads them). The process does each of them either way; only the
// thread that does it changes. Made after the application object; waits for the work to end
// when it goes.
class StartUpWarmUp {
 public:
  StartUpWarmUp();

 private:
  std::jthread _working;
};

}  // namespace zovra::host
