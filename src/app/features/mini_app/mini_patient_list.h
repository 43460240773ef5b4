#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QWidget>

#include "async/scheduler.h"
#include "state/container.h"
#include "state/widget_ref.h"

namespace zovra::app {

// The strip's patient picker, shown while the strip-wide window is taller than 290: one row
// per patient (all, or only the open ones). Picking a patient goes to that patient, shrinks
// the window to the strip's bar and takes the focus away from it, so that the window settles
// as the strip. A small box in the top right corner switches the completed patients on and
// off; under the pointer it opens to show its label.
class MiniPatientList final : public QWidget {
 public:
  explicit MiniPatientList(std::shared_ptr<state::Container> container, QWidget* parent = nullptr);

  // The names of the rows, in order.
  const std::vector<QString>& rowNames() const { return _names; }
  QWidget* completedFilter() const { return _filter; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void refresh();
  void pick(const std::string& patientId);
  void placeFilter();

  state::WidgetRef* _ref;
  QWidget* _rows = nullptr;
  QWidget* _filter = nullptr;
  std::vector<QString> _names;
};

}  // namespace zovra::app
