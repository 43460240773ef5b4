#pragma once

#include <chrono>
#include <functional>

#include <QObject>
#include <QPoint>
#include <QString>

#include "async/scheduler.h"

class QWidget;

namespace zovra::app {

// Taps and double taps with the primary button on a widget and on the children that leave
// their presses to it (labels, icons); controls that take presses (buttons, switches) keep
// their clicks. A press that moves by the drag distance is a drag, not a tap.
//
// With only a tap handler a tap fires on release. With only a double-tap handler a double tap
// fires on the second press. With both, a tap fires once the double-click interval has passed
// without a second press (timed on the application's scheduler), so a double tap never also
// counts as a tap. Lives as long as the widget.
class TapRecognizer final : public QObject {
 public:
  static TapRecognizer* attach(QWidget& widget);

  void setOnTap(std::function<void()> onTap) { _onTap = std::move(onTap); }
  void setOnDoubleTap(std::function<void()> onDoubleTap) { _onDoubleTap = std::move(onDoubleTap); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit TapRecognizer(QWidget& widget);
  void released();

  std::function<void()> _onTap;
  std::function<void()> _onDoubleTap;
  bool _pressed = false;
  bool _moved = false;
  bool _secondPress = false;
  QPoint _pressPosition;
  async::Timer _tapWait;
};

// A press held still for `duration` with one of `buttons` (the primary and the secondary one
// by default) calls `onLongPress` with the press's position in the widget's coordinates. Moving
// by the drag distance or releasing earlier cancels it. Timed on the application's scheduler.
class LongPress final : public QObject {
 public:
  using Handler = std::function<void(QPoint position, Qt::MouseButton button)>;
  static constexpr std::chrono::milliseconds kDefaultDuration{500};

  static LongPress* attach(QWidget& widget, Handler onLongPress,
                           Qt::MouseButtons buttons = Qt::LeftButton | Qt::RightButton,
                           std::chrono::milliseconds duration = kDefaultDuration);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  LongPress(QWidget& widget, Handler onLongPress, Qt::MouseButtons buttons, std::chrono::milliseconds duration);

  QWidget& _widget;
  Handler _onLongPress;
  Qt::MouseButtons _buttons;
  std::chrono::milliseconds _duration;
  QPoint _pressGlobal;
  async::Timer _wait;
};

// A tooltip that appears only after the pointer has rested on the widget for `delay` (timed
// on the application's scheduler) and goes when the pointer leaves or presses.
class DelayedTooltip final : public QObject {
 public:
  static DelayedTooltip* attach(QWidget& widget, QString text, std::chrono::milliseconds delay);

  const QString& text() const { return _text; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  DelayedTooltip(QWidget& widget, QString text, std::chrono::milliseconds delay);
  void hideTip();

  QWidget& _widget;
  QString _text;
  std::chrono::milliseconds _delay;
  async::Timer _wait;
};

}  // namespace zovra::app
