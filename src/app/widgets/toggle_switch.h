#pragma once

#include <QAbstractButton>

namespace zovra::app {

// An on/off switch: a rounded track with a thumb at its left (off) or right (on). Checkable;
// a click or the space key toggles it and QAbstractButton::toggled reports the new position.
class ToggleSwitch final : public QAbstractButton {
 public:
  explicit ToggleSwitch(QWidget* parent = nullptr);

  QSize sizeHint() const override { return {52, 32}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool hitButton(const QPoint& position) const override { return rect().contains(position); }
};

}  // namespace zovra::app
