#include "app/widgets/height_switch.h"

#include <QEvent>
#include <QVBoxLayout>

namespace zovra::app {

HeightSwitch::HeightSwitch(Builder full, Builder compact, QWidget* parent, int threshold)
    : QWidget(parent), _full(std::move(full)), _compactBuilder(std::move(compact)), _threshold(threshold) {
  // The full layout's minimum must not keep the window from shrinking to the strip, where the
  // compact layout takes over.
  setMinimumSize(1, 1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  watchWindow();
  choose();
}

void HeightSwitch::watchWindow() {
  QWidget* top = window();
  if (top == _window) return;
  if (_window) _window->removeEventFilter(this);
  _window = top;
  _window->installEventFilter(this);
}

void HeightSwitch::showEvent(QShowEvent* event) {
  // Placed into a window after it was built: follow that window from now on.
  watchWindow();
  choose();
  QWidget::showEvent(event);
}

bool HeightSwitch::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _window && event->type() == QEvent::Resize) choose();
  return false;
}

void HeightSwitch::rebuild() { choose(true); }

void HeightSwitch::choose(bool force) {
  const bool compact = _window && _window->height() < _threshold;
  if (_current && compact == _compact && !force) return;
  _compact = compact;
  std::unique_ptr<QWidget> next = compact ? _compactBuilder() : _full();
  delete _current;
  _current = next.release();
  layout()->addWidget(_current);
}

}  // namespace zovra::app
