#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include <QWidget>

#include "state/container.h"
#include "state/widget_ref.h"

namespace zovra::app {

// The strip's session button. It spins while a session starts or a picture is taken, shows
// a star while no session holds a patient, and the recording avatar while one does. A click
// stops and processes the recording while one runs, else starts a session (or adds a
// picture); a right click starts a session on the strip's patient when no session holds one;
// holding the right button ends the session without a task.
class StripSessionButton final : public QWidget {
 public:
  static constexpr std::chrono::milliseconds kTooltipDelay{2000};
  static constexpr int kDiameter = 40;

  enum class Look { progress, start, recording };

  explicit StripSessionButton(std::shared_ptr<state::Container> container, QWidget* parent = nullptr);

  // The patient the strip shows, which a right click starts a session on; none on "/0".
  void setStripPatient(std::optional<std::string> patientId) { _stripPatient = std::move(patientId); }
  Look look() const { return _look; }

  QSize sizeHint() const override { return {kDiameter, kDiameter}; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void refresh();
  void click();
  void secondaryClick();
  void secondaryLongPress();

  state::WidgetRef* _ref;
  std::optional<std::string> _stripPatient;
  std::optional<Look> _shown;
  Look _look = Look::start;
  QWidget* _content = nullptr;
  bool _longPressed = false;
};

}  // namespace zovra::app
