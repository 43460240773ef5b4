#pragma once

#include <chrono>
#include <string>

namespace zovra::backend {

struct FirestoreSettings {
  std::string projectId;
  std::string host;  // host:port of the gRPC service
  bool tls = true;   // false only for a local emulator
  // Waits between attempts to reopen a live stream after it failed: the first one, growing
  // by half on each further failure up to the longest.
  std::chrono::milliseconds firstRetryDelay{1000};
  std::chrono::milliseconds longestRetryDelay{60000};
};

}  // namespace zovra::backend
