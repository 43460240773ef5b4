#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include <QPointer>
#include <QString>
#include <QWidget>

#include "async/subscription.h"
#include "state/container.h"
#include "state/widget_ref.h"

namespace zovra::app {

class StripSessionButton;
class TaskListWidget;

// What the window shows while it is narrower than 600: the strip, or the patient picker when
// the window is taller than 290. The strip is a 50-pixel bar (the session button and the
// route's patient) under the compact task list; all of it moves the window when dragged, and a
// double click brings the large window back. Whenever the number of the strip's tasks changes
// it resizes the window to 50 + 35 per task, keeping the bottom edge (not when it is created
// with no task). Its corners are rounded: cut from the window where the window cannot be
// translucent (no compositor), the background then opaque.
class MiniApp final : public QWidget {
 public:
  static constexpr int kCornerRadius = 12;

  explicit MiniApp(std::shared_ptr<state::Container> container, QWidget* parent = nullptr);
  ~MiniApp() override;

  bool showsPicker() const { return _pickerShown; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  // What stands in the strip's place for the route's patient.
  struct StripState {
    enum class Kind { strip, loading, error } kind = Kind::strip;
    QString text;  // the label, or the error
    std::optional<std::string> patientId;
    bool operator==(const StripState&) const = default;
  };

  void watchWindow();
  void changed();
  void scheduleChange();
  void taskCountChanged(std::size_t count);
  StripState stripState(const std::string& routePatientId);
  void followPatient(const std::string& patientId);
  void chooseLayout();
  std::unique_ptr<QWidget> buildStrip();
  void updateStrip();
  void cutCorners();
  void restoreLargeWindow();
  void openPicker();

  state::WidgetRef* _ref;
  std::shared_ptr<state::Container> _container;
  QPointer<QWidget> _window;
  bool _firstRun = true;
  std::optional<std::size_t> _taskCount;
  std::optional<std::string> _sessionPatient;
  StripState _state;
  std::optional<StripState> _builtState;
  std::string _followed;
  async::Subscription _patientChanges;
  QWidget* _current = nullptr;
  bool _pickerShown = false;
  QWidget* _labelButton = nullptr;
  StripSessionButton* _sessionButton = nullptr;
  bool _masked = false;
  bool _changePending = false;
};

}  // namespace zovra::app
