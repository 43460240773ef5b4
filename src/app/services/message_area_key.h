#pragma once

#include "app/services/message_sink.h"

namespace zovra::app {

// A handle through which code that holds no widget reaches the message area that the root
// view has bound to it.
class MessageAreaKey {
 public:
  // `area` is a QObject that implements MessageSink: the root view's message area.
  template <typename Area>
  void bind(Area* area) {
    _area = BoundMessageSink(area);
  }
  // The bound message area; empty before it is bound and after it is destroyed.
  const BoundMessageSink& currentState() const { return _area; }

 private:
  BoundMessageSink _area;
};

}  // namespace zovra::app
