#pragma once

#include <string>

#include <QPointer>

#include "app/widgets/message_area.h"

namespace zovra::app {

// The one channel through which the application core shows a short message to the user.
class SnackbarMessenger {
 public:
  explicit SnackbarMessenger(MessageArea* area) : _area(area) {}

  // Shows `message` for 3 seconds after the messages before it; never fails: a failure is
  // printed to the console.
  void setMessage(const std::string& message);

 private:
  QPointer<MessageArea> _area;
};

}  // namespace zovra::app
