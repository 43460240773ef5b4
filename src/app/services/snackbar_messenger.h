#pragma once

#include <string>
#include <utility>

#include "app/services/message_sink.h"

namespace zovra::app {

// The one channel through which the application core shows a short message to the user.
class SnackbarMessenger {
 public:
  explicit SnackbarMessenger(BoundMessageSink area) : _area(std::move(area)) {}

  // Shows `message` for 3 seconds after the messages before it; never fails: a failure is
  // printed to the console.
  void setMessage(const std::string& message);

 private:
  BoundMessageSink _area;
};

}  // namespace zovra::app
