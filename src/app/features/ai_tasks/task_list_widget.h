#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "app/models/ai_task.h"
#include "state/container.h"
#include "state/widget_ref.h"

class QScrollArea;
class QVBoxLayout;

namespace zovra::app {

class TaskItemWidget;

// The AI tasks of the run. The large form, at the foot of the navigation rail, is a section
// headed "Tasks" that opens and closes (closed at first): its header shows the rows' red error
// mark while a task has failed, else spins while one is waiting or running, and opened it
// lists every task of the task list, newest first,
// scrolling beyond a third of the window's height. The compact form, on the strip, stacks one
// low row per task of the strip's own list (oldest first, a completed task leaving after a few
// seconds) and takes exactly the height they need. Either takes no space while it has nothing
// to show. Without a flag the form follows the window: compact up to the strip's width.
class TaskListWidget final : public QWidget {
 public:
  // The widest window that counts as the strip.
  static constexpr int kCompactWidthLimit = 261;

  explicit TaskListWidget(std::shared_ptr<state::Container> container, std::optional<bool> compact = std::nullopt,
                          QWidget* parent = nullptr);

  bool isCompact() const { return _compact; }
  bool isExpanded() const { return _expanded; }
  void setExpanded(bool expanded);
  const std::vector<TaskItemWidget*>& rows() const { return _rows; }
  // The header's leading mark: an IconView (the error mark, or history) or a Spinner.
  QWidget* headerIndicator() const { return _indicator; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void watchWindow();
  bool compactNow() const;
  void refresh();
  void buildFrame();
  void showRows(const std::vector<AITask>& tasks);
  void updateHeader(const std::vector<AITask>& tasks);
  void fitListHeight();

  state::WidgetRef* _ref;
  std::shared_ptr<state::Container> _container;
  std::optional<bool> _compactGiven;
  bool _compact = false;
  bool _expanded = false;
  bool _framed = false;
  QPointer<QWidget> _window;

  QWidget* _frame = nullptr;
  QWidget* _header = nullptr;
  QWidget* _indicatorSlot = nullptr;
  QWidget* _indicator = nullptr;
  QWidget* _arrow = nullptr;
  QScrollArea* _scroll = nullptr;
  QWidget* _rowsBox = nullptr;
  QVBoxLayout* _rowsLayout = nullptr;
  std::vector<TaskItemWidget*> _rows;
};

}  // namespace zovra::app
