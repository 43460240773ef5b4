#include "app/widgets/width_switch.h"

#include <QResizeEvent>
#include <QVBoxLayout>

namespace zovra::app {

WidthSwitch::WidthSwitch(int threshold, Builder full, Builder compact, QWidget* parent)
    : QWidget(parent), _threshold(threshold), _full(std::move(full)), _compactBuilder(std::move(compact)) {
  // Neither layout's minimum may hold the width above the threshold: the window shrinks to the
  // strip, and the compact layout takes over.
  setMinimumSize(1, 1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
}

void WidthSwitch::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  choose();
}

void WidthSwitch::choose() {
  const bool compact = width() < _threshold;
  if (_current && compact == _compact) return;
  _compact = compact;
  std::unique_ptr<QWidget> next = compact ? _compactBuilder() : _full();
  delete _current;
  _current = next.release();
  layout()->addWidget(_current);
}

}  // namespace zovra::app
