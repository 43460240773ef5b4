#include "app/widgets/drag_area.h"

#include <QMouseEvent>

namespace zovra::app {

DragArea::DragArea(std::shared_ptr<plugins::WindowControlPlugin> window, QWidget* parent, DoubleClick doubleClick)
    : QWidget(parent), _taps(TapRecognizer::attach(*this)) {
  plugins::WindowDragArea::attach(*this, std::move(window), doubleClick);
}

// Taking the press keeps the moves that follow coming here rather than to the window below.
void DragArea::mousePressEvent(QMouseEvent* event) { event->accept(); }

void DragArea::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }

}  // namespace zovra::app
