#pragma once

#include <memory>

#include <QWidget>

#include "app/models/ai_task.h"
#include "state/container.h"
#include "state/widget_ref.h"

namespace zovra::app {

class ElidedLabel;
class IconButton;

// One AI task's row: its status mark, the patient's name, and for a task that has not
// completed the cancel button (and for a failed one the retry button). A click elsewhere on
// the row opens the task's details. The compact form, for the strip, is lower and tighter.
// A task whose note waits for the database to be reachable shows that in place of its spinner.
class TaskItemWidget final : public QWidget {
 public:
  // Heights of a row; in the compact form a row and the gap above it take the strip's 35 pixels
  // per task.
  static constexpr int kLargeHeight = 44;
  static constexpr int kCompactHeight = 31;
  static constexpr int kRadius = 8;

  TaskItemWidget(std::shared_ptr<state::Container> container, AITask task, bool compact, QWidget* parent = nullptr);

  const AITask& task() const { return _task; }
  bool isCompact() const { return _compact; }
  // Null when the row offers none.
  IconButton* retryButton() const { return _retry; }
  IconButton* cancelButton() const { return _cancel; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void retry();
  void cancel();
  void openDetails();
  void showDatabaseWait();
  int markSize() const;

  std::shared_ptr<state::Container> _container;
  AITask _task;
  bool _compact;
  IconButton* _retry = nullptr;
  IconButton* _cancel = nullptr;
  QWidget* _mark = nullptr;
  ElidedLabel* _name = nullptr;
  state::WidgetRef* _ref = nullptr;
  bool _waiting = false;
};

}  // namespace zovra::app
