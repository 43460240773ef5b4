#pragma once

#include <QPointer>
#include <QWidget>

#include "app/models/ai_task.h"
#include "routing/overlay_layer.h"

namespace zovra::app {

// One AI task's details in a dialog inside the window: times, the error, the transcript, the
// note updates and the screenshots sent, any of which opens in a viewer above the dialog. It
// shows the task as it was when opened and does not follow later changes.
class TaskDetailDialog final : public QWidget {
 public:
  // Of the dialog as drawn, its rounded surface included.
  static constexpr QSize kMaximumSize{800, 600};
  static constexpr int kScreenshotStripHeight = 250;

  explicit TaskDetailDialog(AITask task, QWidget* parent = nullptr);

  // Opens the details of `task` in the window of `from`.
  static routing::Overlay* open(QWidget& from, const AITask& task);

  const AITask& task() const { return _task; }
  // "2025-03-04 05:06:07": the times as the dialog shows them.
  static QString timeText(const LocalDateTime& time);
  // A note update's value as the dialog shows it: a list's items in brackets, separated by ", ".
  static QString valueText(const backend::Value& value);

  QSize sizeHint() const override;

 private:
  void close();

  AITask _task;
  QWidget* _column = nullptr;
  QPointer<routing::Overlay> _overlay;
};

}  // namespace zovra::app
