#include "error_reporting/user_interaction_recorder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "error_reporting/error_reporter.h"

namespace zovra::error_reporting {
namespace {

// The control a click was meant for: the nearest button around the clicked widget, else the
// widget itself.
QWidget* clickedControl(QWidget* widget) {
  for (QWidget* current = widget; current; current = current->parentWidget()) {
    if (qobject_cast<QAbstractButton*>(current)) return current;
  }
  return widget;
}

}  // namespace

UserInteractionRecorder::UserInteractionRecorder(std::unique_ptr<QWidget> child) : _child(child.release()) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(_child);
  // Clicks go to the widget under the mouse, not to this one: watch them on their way there.
  qApp->installEventFilter(this);
}

UserInteractionRecorder::~UserInteractionRecorder() { qApp->removeEventFilter(this); }

bool UserInteractionRecorder::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::MouseButtonRelease || !watched->isWidgetType()) return false;
  auto* widget = static_cast<QWidget*>(watched);
  if (widget != this && !isAncestorOf(widget)) return false;
  const quint64 time = static_cast<QMouseEvent*>(event)->timestamp();
  if (event == _lastClick && time == _lastClickTime) return false;
  _lastClick = event;
  _lastClickTime = time;
  const QWidget* control = clickedControl(widget);
  Breadcrumb breadcrumb;
  breadcrumb.type = "user";
  breadcrumb.category = "ui.click";
  breadcrumb.data["view.class"] = control->metaObject()->className();
  if (!control->objectName().isEmpty()) breadcrumb.data["view.id"] = control->objectName().toStdString();
  addBreadcrumb(std::move(breadcrumb));
  return false;
}

}  // namespace zovra::error_reporting
