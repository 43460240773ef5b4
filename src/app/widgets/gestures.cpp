/*
 * Event filters that watch a widget's events to recognise taps, long presses and delayed tooltips.
 * Each helper is a QObject child of its widget and is installed as that widget's event filter.
 * None of them consumes mouse events, so the widget's own handlers still run. Pending callbacks
 * are held in async::Timer fields on the application's scheduler and are cancelled once the
 * gesture no longer applies.
 */
#include "app/widgets/gestures.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QToolTip>
#include <QWidget>

namespace zovra::app {
namespace {

bool beyondDragDistance(QPoint from, QPoint to) {
  // Uses the Manhattan length of the move, so with a drag distance of 10, a move 6 right and 4
  // down already counts as a drag.
  return (to - from).manhattanLength() >= QApplication::startDragDistance();
}

}  // namespace

TapRecognizer* TapRecognizer::attach(QWidget& widget) { return new TapRecognizer(widget); }

TapRecognizer::TapRecognizer(QWidget& widget) : QObject(&widget) { widget.installEventFilter(this); }

// Observes only: the widget's own handlers (a drag area, say) see every event too.
bool TapRecognizer::eventFilter(QObject*, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
      auto* press = static_cast<QMouseEvent*>(event);
      // Presses with other buttons leave the tap state as it is.
      if (press->button() != Qt::LeftButton) break;
      _pressed = true;
      _moved = false;
      _pressPosition = press->globalPosition().toPoint();
      // Qt reports the second press of a double click as a double click of its own.
      _secondPress = event->type() == QEvent::MouseButtonDblClick;
      // With a double-tap handler, the single tap still waiting from the first release is
      // cancelled, and _pressed is cleared so that the coming release fires nothing. Without such
      // a handler, _secondPress stays true and that release fires an immediate tap.
      if (_secondPress && _onDoubleTap) {
        _tapWait.cancel();
        _pressed = false;
        _onDoubleTap();
      }
      break;
    }
    case QEvent::MouseMove: {
      auto* move = static_cast<QMouseEvent*>(event);
      // Only a press in progress can become a drag. Once it does, any pending tap is dropped and
      // the release fires nothing.
      if (_pressed && beyondDragDistance(_pressPosition, move->globalPosition().toPoint())) {
        _moved = true;
        _tapWait.cancel();
      }
      break;
    }
    case QEvent::MouseButtonRelease:
      if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && _pressed) released();
      _pressed = false;
      break;
    default:
      break;
  }
  return false;
}

void TapRecognizer::released() {
  // A drag, or a widget with no tap handler, ends here.
  if (_moved || !_onTap) return;
  if (!_onDoubleTap || _secondPress) {
    // Without a double-tap handler the second press of a double click is just another tap.
    _onTap();
    return;
  }
  // With both handlers set, the tap waits one double-click interval; a second press within that
  // time cancels it in the press branch above.
  _tapWait = async::scheduler().callAfter(std::chrono::milliseconds(QApplication::doubleClickInterval()), [this] { _onTap(); });
}

LongPress* LongPress::attach(QWidget& widget, Handler onLongPress, Qt::MouseButtons buttons,
                             std::chrono::milliseconds duration) {
  return new LongPress(widget, std::move(onLongPress), buttons, duration);
}

LongPress::LongPress(QWidget& widget, Handler onLongPress, Qt::MouseButtons buttons, std::chrono::milliseconds duration)
    : QObject(&widget), _widget(widget), _onLongPress(std::move(onLongPress)), _buttons(buttons), _duration(duration) {
  widget.installEventFilter(this);
}

bool LongPress::eventFilter(QObject*, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* press = static_cast<QMouseEvent*>(event);
      // Only the buttons in _buttons start the wait.
      if (!(press->button() & _buttons)) break;
      _pressGlobal = press->globalPosition().toPoint();
      const Qt::MouseButton button = press->button();
      // Stores the global position and maps it only when the timer fires, so the handler gets the
      // position relative to where the widget is at that moment.
      _wait = async::scheduler().callAfter(_duration, [this, button] {
        _onLongPress(_widget.mapFromGlobal(_pressGlobal), button);
      });
      break;
    }
    case QEvent::MouseMove:
      if (beyondDragDistance(_pressGlobal, static_cast<QMouseEvent*>(event)->globalPosition().toPoint())) _wait.cancel();
      break;
    case QEvent::MouseButtonRelease:
    // A release, the pointer leaving, or the widget hiding each drop the pending call.
    case QEvent::Leave:
    case QEvent::Hide:
      _wait.cancel();
      break;
    default:
      break;
  }
  return false;
}

DelayedTooltip* DelayedTooltip::attach(QWidget& widget, QString text, std::chrono::milliseconds delay) {
  return new DelayedTooltip(widget, std::move(text), delay);
}

DelayedTooltip::DelayedTooltip(QWidget& widget, QString text, std::chrono::milliseconds delay)
    : QObject(&widget), _widget(widget), _text(std::move(text)), _delay(delay) {
  widget.setAttribute(Qt::WA_Hover);
  widget.installEventFilter(this);
}

void DelayedTooltip::hideTip() {
  _wait.cancel();
  // Hides the tooltip only if it is showing this object's text, so a tooltip from another widget
  // stays up.
  if (QToolTip::isVisible() && QToolTip::text() == _text) QToolTip::hideText();
}

bool DelayedTooltip::eventFilter(QObject*, QEvent* event) {
  switch (event->type()) {
    case QEvent::Enter:
      _wait = async::scheduler().callAfter(_delay, [this] {
        // Shows the tip at the cursor's position when the delay ends, not where the pointer
        // entered.
        QToolTip::showText(QCursor::pos(), _text, &_widget);
      });
      break;
    case QEvent::Leave:
    case QEvent::MouseButtonPress:
    case QEvent::Hide:
      hideTip();
      break;
    case QEvent::ToolTip:
      return true;  // Qt's own tooltip would come too early
    default:
      break;
  }
  return false;
}

}  // namespace zovra::app
