/*
 * Holds one child built by either the full or the compact builder, and swaps it when the measured
 * size crosses the threshold. For ownWidth, resizeEvent triggers the choice; for windowHeight, an
 * event filter on the top-level window does, and showEvent moves that filter when the switch ends
 * up in another window. choose builds the new child before deleting the old one and adds it to the
 * single layout.
 */
#include "app/widgets/size_switch.h"

#include <QEvent>
#include <QVBoxLayout>

namespace zovra::app {

SizeSwitch::SizeSwitch(Measure measure, int threshold, Builder full, Builder compact, QWidget* parent)
    : QWidget(parent),
      _measure(measure),
      _threshold(threshold),
      _full(std::move(full)),
      _compactBuilder(std::move(compact)) {
  // Neither layout's minimum may keep the window from shrinking to the strip, where the compact
  // layout takes over.
  setMinimumSize(1, 1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  if (_measure == Measure::windowHeight) {
    watchWindow();
    choose();
  }
}

void SizeSwitch::watchWindow() {
  QWidget* top = window();
  // Nothing changes while the window stays the same. Otherwise the filter moves, so resizes of a
  // window the switch has left are no longer followed.
  if (top == _window) return;
  if (_window) _window->removeEventFilter(this);
  _window = top;
  _window->installEventFilter(this);
}

void SizeSwitch::showEvent(QShowEvent* event) {
  if (_measure == Measure::windowHeight) {
    // Placed into a window after it was built: follow that window from now on.
    watchWindow();
    choose();
  }
  QWidget::showEvent(event);
}

void SizeSwitch::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (_measure == Measure::ownWidth) choose();
}

bool SizeSwitch::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _window && event->type() == QEvent::Resize) choose();
  return false;
}

void SizeSwitch::rebuild() { choose(true); }

bool SizeSwitch::compactNow() const {
  if (_measure == Measure::ownWidth) return width() < _threshold;
  // Without a known window the full layout is chosen.
  return _window && _window->height() < _threshold;
}

void SizeSwitch::choose(bool force) {
  const bool compact = compactNow();
  // Builds only the first time, on a change of side, or when forced by rebuild.
  if (_current && compact == _compact && !force) return;
  _compact = compact;
  // For ownWidth the first build happens on the first resize, since the constructor does not call
  // choose in that mode.
  std::unique_ptr<QWidget> next = compact ? _compactBuilder() : _full();
  delete _current;
  _current = next.release();
  layout()->addWidget(_current);
}

}  // namespace zovra::app
