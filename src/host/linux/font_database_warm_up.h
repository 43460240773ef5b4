#pragma once

#include <thread>

namespace zovra::host {

// Reads the system's fonts into Qt's font database on another core while the application
// module loads and starts, so that the first text the application lays out finds the database
// ready: reading the font configuration is the longest step of a first layout. Made after the
// application object; waits for the reading to end when it goes.
class FontDatabaseWarmUp {
 public:
  FontDatabaseWarmUp();

 private:
  std::jthread _reading;
};

}  // namespace zovra::host
