#pragma once

#include <memory>

#include <QWidget>

#include "state/container.h"
#include "state/widget_ref.h"

class QLineEdit;

namespace zovra::app {

class Button;
class SizeSwitch;
class PatientListView;

// The rail left of the pane: the signed-in user in a raised band with the session's start
// button (both in one band, short, when the window is less than 550 high; otherwise the full
// start button below the band), the patient search, the Active / Completed filter, the patient
// list, and at the bottom the AI task list that start-up supplies (railTaskListProvider).
class NavRail final : public QWidget {
 public:
  static constexpr int kFullHeaderFrom = 550;

  explicit NavRail(std::shared_ptr<state::Container> container, QWidget* parent = nullptr);

  QLineEdit* searchField() const { return _search; }
  Button* activeFilter() const { return _active; }
  Button* completedFilter() const { return _completed; }
  PatientListView* patientList() const { return _list; }
  // Whether the header shows its short form (the window is less than 550 high).
  bool isHeaderCompact() const;
  // The task list in the rail, when start-up supplied one.
  QWidget* taskList() const { return _taskList; }

 private:
  std::unique_ptr<QWidget> buildHeader(bool compact);
  void refresh();

  state::WidgetRef* _ref;
  SizeSwitch* _header;
  QLineEdit* _search;
  Button* _active;
  Button* _completed;
  PatientListView* _list;
  QWidget* _taskList = nullptr;
};

}  // namespace zovra::app
