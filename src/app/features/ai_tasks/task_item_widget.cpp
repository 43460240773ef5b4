/*
 * Draws one AI task as a clickable row and passes its buttons' actions to the tasks notifier. The
 * constructor picks the mark, the name's colour, the buttons and the sweep from the task's status
 * just once, so a row always shows the status it was built with. A WidgetRef on the container
 * calls showDatabaseWait, which watches the set of tasks awaiting the database and swaps the mark,
 * the name text and the tooltip in and out of the waiting state. Retry and cancel read the
 * repository from the container and pass it, with the task id, to the aiTasksProvider notifier. A
 * click elsewhere on the row opens TaskDetailDialog.
 */
#include "app/features/ai_tasks/task_item_widget.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "app/features/ai_tasks/task_detail_dialog.h"
#include "app/providers/ai_tasks.h"
#include "app/providers/tasks_awaiting_database.h"
#include "app/scribe/ai_repository_provider.h"
#include "app/widgets/icon_button.h"
#include "app/widgets/icons.h"
#include "app/widgets/labels.h"
#include "app/widgets/spinner.h"
#include "app/widgets/sweep.h"

namespace zovra::app {
namespace {

// The spinner is 4 pixels smaller than the icons; the return after the switch covers values
// outside the enum.
QWidget* statusMark(TaskStatus status, int size) {
  switch (status) {
    case TaskStatus::pending: return new IconView(Icon::clock, size, &Theme::orange);
    case TaskStatus::processing: return new Spinner(size - 4, &Theme::primary);
    case TaskStatus::completed: return new IconView(Icon::checkMark, size, &Theme::green);
    case TaskStatus::error: return new IconView(Icon::error, size, &Theme::error);
  }
  return new IconView(Icon::clock, size, &Theme::orange);
}

}  // namespace

TaskItemWidget::TaskItemWidget(std::shared_ptr<state::Container> container, AITask task, bool compact, QWidget* parent)
    : QWidget(parent), _container(std::move(container)), _task(std::move(task)), _compact(compact) {
  setObjectName(QStringLiteral("TaskItem"));
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
  // Fixed height per form, but the width expands to fill the list.
  setFixedHeight(compact ? kCompactHeight : kLargeHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(compact ? 6 : 12, 0, compact ? 2 : 6, 0);
  row->setSpacing(compact ? 6 : 10);
  // _mark starts as the plain status mark, which matches _waiting starting false.
  _mark = statusMark(_task.status(), markSize());
  _mark->setObjectName(QStringLiteral("StatusMark"));
  row->addWidget(_mark, 0, Qt::AlignVCenter);

  const bool failed = _task.status() == TaskStatus::error;
  _name = new ElidedLabel(QString::fromStdString(_task.patientName()),
                          textFont(compact ? TextStyle::caption : TextStyle::body),
                          failed ? &Theme::error : &Theme::onSurface);
  _name->setObjectName(QStringLiteral("PatientName"));
  // Clicks on the name pass through to the row, so they open the details too.
  _name->setAttribute(Qt::WA_TransparentForMouseEvents);
  row->addWidget(_name, 1);

  const int buttonSize = compact ? 24 : 30;
  if (failed) {
    _retry = new IconButton(Icon::refresh, QStringLiteral("Retry"), buttonSize, &Theme::blue);
    _retry->setObjectName(QStringLiteral("RetryTask"));
    connect(_retry, &IconButton::clicked, this, [this] { retry(); });
    row->addWidget(_retry, 0, Qt::AlignVCenter);
  }
  // Cancel shows for pending, processing and failed tasks; retry shows only for failed ones.
  if (_task.status() != TaskStatus::completed) {
    _cancel = new IconButton(Icon::close, QStringLiteral("Cancel"), buttonSize);
    _cancel->setObjectName(QStringLiteral("CancelTask"));
    connect(_cancel, &IconButton::clicked, this, [this] { cancel(); });
    row->addWidget(_cancel, 0, Qt::AlignVCenter);
  }

  if (_task.status() == TaskStatus::processing) {
    new Sweep(*this, &Theme::secondaryText, &Theme::white, kRadius);
  } else if (_task.status() == TaskStatus::completed && compact) {
    // A completed task stays on the strip for a few seconds; the sweep says it is leaving.
    new Sweep(*this, &Theme::green, &Theme::white, kRadius);
  }
  // The callback reruns the check; the direct call after it sets the first state.
  _ref = new state::WidgetRef(this, _container, [this] { showDatabaseWait(); });
  showDatabaseWait();
}

void TaskItemWidget::showDatabaseWait() {
  // Both conditions must hold: a pending or failed task in the awaiting set keeps its normal mark.
  const bool waiting = _ref->watch(tasksAwaitingDatabaseProvider).contains(_task.id()) &&
                       _task.status() == TaskStatus::processing;
  // With no change nothing is rebuilt; the first call, when not waiting, returns here and keeps
  // the constructor's mark.
  if (waiting == _waiting) return;
  _waiting = waiting;
  QWidget* mark = waiting ? new IconView(Icon::wifiOff, markSize(), &Theme::orange) : statusMark(_task.status(), markSize());
  mark->setObjectName(QStringLiteral("StatusMark"));
  // replaceWidget returns the layout item that held the old mark, which is deleted, and then the
  // old mark widget itself is deleted.
  delete layout()->replaceWidget(_mark, mark);
  delete _mark;
  _mark = mark;
  const QString name = QString::fromStdString(_task.patientName());
  // The strip's row has room for the name only; the mark and the tooltip tell it there.
  _name->setText(waiting && !_compact ? name + QStringLiteral(" · waiting to save") : name);
  setToolTip(waiting ? QStringLiteral("Waiting for the database: the note is kept and is stored once the "
                                      "connection returns.")
                     : QString());
}

int TaskItemWidget::markSize() const { return _compact ? 18 : 22; }

QSize TaskItemWidget::sizeHint() const { return {_compact ? 240 : 260, height()}; }

void TaskItemWidget::paintEvent(QPaintEvent*) {
  const Theme& theme = Theme::current();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The half-pixel inset puts the 1-pixel error border on whole pixels.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath shape;
  shape.addRoundedRect(box, kRadius, kRadius);
  if (_task.status() == TaskStatus::error) {
    painter.fillPath(shape, withAlpha(theme.error, theme.dark ? 0.16 : 0.07));
    painter.setPen(QPen(theme.error, 1));
    painter.drawPath(shape);
  } else {
    painter.fillPath(shape, theme.surfaceVariant);
  }
  // The hover tint is painted over the fill; WA_Hover, set in the constructor, makes the row
  // repaint when the pointer enters or leaves.
  if (underMouse()) painter.fillPath(shape, theme.hover);
}

// Taken, so that a press on a row opens it rather than moving the strip's window.
void TaskItemWidget::mousePressEvent(QMouseEvent* event) { event->accept(); }

void TaskItemWidget::mouseReleaseEvent(QMouseEvent* event) {
  // Opens only if the left button is released inside the row, so dragging off it cancels.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    openDetails();
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

void TaskItemWidget::retry() {
  // The repository is read from the container on each click, not stored in the row.
  auto repository = _container->read(aiRepositoryProvider);
  _container->notifier(aiTasksProvider)->retryTask(_task.id(), *repository);
}

void TaskItemWidget::cancel() {
  auto repository = _container->read(aiRepositoryProvider);
  _container->notifier(aiTasksProvider)->cancelTask(_task.id(), *repository);
}

void TaskItemWidget::openDetails() { TaskDetailDialog::open(*this, _task); }

}  // namespace zovra::app
