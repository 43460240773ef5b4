#pragma once

#include <memory>
#include <string>

#include <QListView>
#include <QWidget>

#include "async/scheduler.h"
#include "state/container.h"
#include "state/widget_ref.h"

namespace zovra::app {

class PatientListModel;
class ThemedLabel;

// The rail's patient list: the searched and filtered patients by day, newest first, each day
// under its header, the header of the day being scrolled pinned at the top until the next one
// pushes it away; "All clear!" when no patient passes. A click on a patient goes to its page;
// a click with the secondary button or a long press opens its context menu. The day labels and
// hints follow the clock while the list is open. One flat model and a delegate draw the rows,
// so thousands of patients scroll smoothly.
class PatientListView final : public QWidget {
 public:
  explicit PatientListView(std::shared_ptr<state::Container> container, QWidget* parent = nullptr);

  QListView* list() const;
  PatientListModel* model() const { return _model; }
  // Whether "All clear!" stands in for the list.
  bool isAllClear() const;
  // The label of the header pinned at the top of the list now (empty when nothing is pinned).
  QString pinnedHeader() const;

 private:
  class List;
  void refresh();
  void followClock();
  void open(int row);
  void openMenu(int row, QPoint globalPosition);

  state::WidgetRef* _ref;
  PatientListModel* _model;
  List* _list;
  ThemedLabel* _allClear;
  async::Timer _nextChange;
};

}  // namespace zovra::app
