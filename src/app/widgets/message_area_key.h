#pragma once

#include <QPointer>

#include "app/widgets/message_area.h"

namespace zovra::app {

// A handle through which code that holds no widget reaches the message area that the root
// view has bound to it.
class MessageAreaKey {
 public:
  void bind(MessageArea* area) { _area = area; }
  // The bound message area; null before it is bound and after it is destroyed.
  MessageArea* currentState() const { return _area.data(); }

 private:
  QPointer<MessageArea> _area;
};

}  // namespace zovra::app
