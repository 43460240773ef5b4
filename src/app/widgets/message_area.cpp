/*
 * Queues messages and shows them one at a time. showMessage appends, and starts the queue only
 * when nothing is on screen. Each shown message arms a timer for its duration that moves on to the
 * next one, and the bar hides once the queue is empty.
 */
#include "app/widgets/message_area.h"

#include <QHBoxLayout>
#include <QLabel>

namespace zovra::app {

MessageArea::MessageArea(QWidget* parent) : QFrame(parent), _label(new QLabel(this)) {
  setObjectName("MessageArea");
  _label->setWordWrap(true);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(_label);
  hide();
}

void MessageArea::showMessage(SnackMessage message) {
  _waiting.push_back(std::move(message));
  if (!_current) showNext();
}

std::optional<std::string> MessageArea::currentMessage() const {
  if (!_current) return std::nullopt;
  return _current->text;
}

void MessageArea::showNext() {
  _current.reset();
  if (_waiting.empty()) {
    _label->clear();
    hide();
    return;
  }
  _current = std::move(_waiting.front());
  _waiting.pop_front();
  _label->setText(QString::fromStdString(_current->text));
  show();
  _dismissal = async::scheduler().callAfter(_current->duration, [this] { showNext(); });
}

}  // namespace zovra::app
