#pragma once

#include <memory>

#include <QAbstractButton>
#include <QWidget>

#include "state/container.h"
#include "state/widget_ref.h"

namespace zovra::app {

class Button;
class Spinner;

// Starts a new AI session that finds its patient on a screenshot: "Start AI Session", or
// "Start" in the short form. Always enabled: pressed while a session runs, it starts over.
class BeginActionButton final : public QWidget {
 public:
  BeginActionButton(std::shared_ptr<state::Container> container, bool compact, QWidget* parent = nullptr);

  Button* button() const { return _button; }

 private:
  std::shared_ptr<state::Container> _container;
  Button* _button;
};

// Send picture: adds a picture to the running recording, or starts a session when nothing
// records. A spinner stands in for the camera while a picture or a start is under way; it can
// still be pressed then.
class CameraButton final : public QAbstractButton {
 public:
  static constexpr int kSize = 40;
  explicit CameraButton(std::shared_ptr<state::Container> container, QWidget* parent = nullptr);

  bool showsSpinner() const;
  QSize sizeHint() const override { return {kSize, kSize}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void refresh();

  state::WidgetRef* _ref;
  Spinner* _spinner;
  bool _hovered = false;
};

}  // namespace zovra::app
