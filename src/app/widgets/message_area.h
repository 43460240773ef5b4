#pragma once

#include <chrono>
#include <deque>
#include <optional>
#include <string>

#include <QFrame>

#include "async/scheduler.h"

class QLabel;

namespace zovra::app {

// A short message for the message area, dismissed on its own after `duration`.
struct SnackMessage {
  std::string text;
  std::chrono::milliseconds duration;
};

// The bar at the bottom of the current screen where short messages appear: one message at
// a time, the ones given meanwhile following in order.
class MessageArea final : public QFrame {
 public:
  explicit MessageArea(QWidget* parent = nullptr);

  void showMessage(SnackMessage message);

  std::optional<std::string> currentMessage() const;
  std::size_t waitingCount() const { return _waiting.size(); }

 private:
  void showNext();

  QLabel* _label;
  std::optional<SnackMessage> _current;
  std::deque<SnackMessage> _waiting;
  async::Timer _dismissal;
};

}  // namespace zovra::app
