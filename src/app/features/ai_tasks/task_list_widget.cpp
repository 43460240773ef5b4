/*
 * Shows the run's AI tasks in one of two forms and keeps them current. The state reference calls
 * refresh whenever a watched provider changes. Refresh picks the form from the given flag or from
 * the top-level window's width, and rebuilds the frame when the form changes. It then reads that
 * form's task list and updates the header and the rows. The widget filters its window's resize
 * events so that the form and the scroll height follow the window, and showEvent looks for the
 * window again because it only exists once the widget has been placed.
 */
#include "app/features/ai_tasks/task_list_widget.h"

#include <algorithm>

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/features/ai_tasks/task_item_widget.h"
#include "app/providers/ai_tasks.h"
#include "app/providers/recent_tasks.h"
#include "app/widgets/card.h"
#include "app/widgets/icons.h"
#include "app/widgets/labels.h"
#include "app/widgets/spinner.h"

namespace zovra::app {
namespace {

constexpr int kHeaderHeight = 44;
// In the compact form a row and the gap above it take 35 pixels, the strip's share per task.
constexpr int kCompactGap = 35 - TaskItemWidget::kCompactHeight;

// The header: a click anywhere on it opens or closes the section.
class SectionHeader final : public QWidget {
 public:
  explicit SectionHeader(std::function<void()> onClick) : _onClick(std::move(onClick)) {
    setObjectName(QStringLiteral("TasksHeader"));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFixedHeight(kHeaderHeight);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    // WA_Hover makes the header repaint on enter and leave, so the highlight comes and goes with
    // the pointer.
    if (!underMouse()) return;
    paintHoverHighlight(*this, QRectF(rect()).adjusted(4, 2, -4, -2), 8);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    // The press counts only if the left button is released with the pointer still inside, so
    // dragging off the header cancels it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) _onClick();
  }

 private:
  std::function<void()> _onClick;
};

// What the header's mark says of the tasks: a failure first, since it waits for the physician
// (retry or cancel) and would go unnoticed behind a spinner; then work under way; else history.
enum class HeaderLook { failed, underWay, done };

// The checks run in order, so a failure outranks running work: one errored task and one processing
// task give failed.
HeaderLook headerLook(const std::vector<AITask>& tasks) {
  const auto any = [&](auto test) { return std::any_of(tasks.begin(), tasks.end(), test); };
  if (any([](const AITask& task) { return task.status() == TaskStatus::error; })) return HeaderLook::failed;
  if (any([](const AITask& task) {
        return task.status() == TaskStatus::pending || task.status() == TaskStatus::processing;
      })) {
    return HeaderLook::underWay;
  }
  return HeaderLook::done;
}

}  // namespace

// The reference is made before the first refresh so that refresh can watch providers through it.
// Before a parent is set, the form is large unless a flag is given.
TaskListWidget::TaskListWidget(std::shared_ptr<state::Container> container, std::optional<bool> compact, QWidget* parent)
    : QWidget(parent),
      _ref(new state::WidgetRef(this, container, [this] { refresh(); })),
      _container(std::move(container)),
      _compactGiven(compact) {
  setObjectName(QStringLiteral("TaskList"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  watchWindow();
  refresh();
}

void TaskListWidget::watchWindow() {
  QWidget* top = window();
  // Before it has a parent the widget is its own window and there is nothing to watch. Skipping
  // the same window keeps the filter from being installed twice.
  if (top == this || top == _window) return;
  // _window is a QPointer, so a window that has been destroyed reads as null and is skipped.
  if (_window) _window->removeEventFilter(this);
  _window = top;
  _window->installEventFilter(this);
}

void TaskListWidget::showEvent(QShowEvent* event) {
  watchWindow();
  QWidget::showEvent(event);
  // The window may have been found only now, or resized while this was hidden.
  if (compactNow() != _compact) refresh();
  fitListHeight();
}

bool TaskListWidget::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _window && event->type() == QEvent::Resize) {
    if (compactNow() != _compact) {
      refresh();
    } else {
      fitListHeight();
    }
  }
  // Returning false lets the window handle its own resize as usual.
  return false;
}

bool TaskListWidget::compactNow() const {
  if (_compactGiven) return *_compactGiven;
  // With no window known yet the form is large. A window 261 wide gives the compact form; one 262
  // wide gives the large form.
  return _window && _window->width() <= kCompactWidthLimit;
}

void TaskListWidget::setExpanded(bool expanded) {
  if (expanded == _expanded) return;
  _expanded = expanded;
  refresh();
}

void TaskListWidget::refresh() {
  const bool compact = compactNow();
  // _framed forces the first build, even though the default _compact of false may already match.
  if (compact != _compact || !_framed) {
    _compact = compact;
    buildFrame();
  }
  // The strip shows what its own list holds, so that its rows and its height agree.
  const std::vector<AITask> tasks = _compact ? _ref->watch(recentTasksProvider) : _ref->watch(aiTasksProvider);
  if (tasks.empty()) {
    hide();
    // Deleting every row as well as hiding means an empty list holds no widgets.
    showRows({});
    return;
  }
  if (isHidden()) {
    // Not shown on its own before it has a place: its parent's layout shows it.
    if (parentWidget()) {
      show();
    } else {
      setAttribute(Qt::WA_WState_ExplicitShowHide, false);
    }
  }
  if (!_compact) updateHeader(tasks);
  // When the large form is closed its rows are deleted, and opening it builds them again from the
  // tasks.
  showRows(_compact || _expanded ? tasks : std::vector<AITask>{});
}

void TaskListWidget::buildFrame() {
  // Rows are deleted and forgotten before the frame, so that _rows never holds pointers into a
  // deleted frame. Deleting the frame then takes the header, the indicator and the scroll area
  // with it.
  for (TaskItemWidget* row : _rows) delete row;
  _rows.clear();
  delete _frame;
  _framed = true;
  // Nulling the indicator makes updateHeader see no mark and build a new one inside the new slot.
  _header = _indicator = _indicatorSlot = _arrow = nullptr;
  _scroll = nullptr;

  _frame = new QWidget;
  auto* column = new QVBoxLayout(_frame);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  _rowsBox = new QWidget;
  _rowsBox->setObjectName(QStringLiteral("TaskRows"));
  _rowsLayout = new QVBoxLayout(_rowsBox);
  if (_compact) {
    _rowsLayout->setContentsMargins(4, kCompactGap, 4, 0);
    _rowsLayout->setSpacing(kCompactGap);
    column->addWidget(_rowsBox);
  } else {
    _rowsLayout->setContentsMargins(8, 2, 8, 8);
    _rowsLayout->setSpacing(6);
    // The header's click flips the open state, and through setExpanded it refreshes.
    _header = new SectionHeader([this] { setExpanded(!_expanded); });
    auto* head = new QHBoxLayout(_header);
    head->setContentsMargins(14, 0, 12, 0);
    head->setSpacing(10);
    auto* title = new ElidedLabel(QStringLiteral("Tasks"), textFont(TextStyle::body, true));
    title->setObjectName(QStringLiteral("TasksTitle"));
    // The title, the mark's slot and the arrow ignore the mouse so that a click on them reaches
    // the header.
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    _indicatorSlot = new QWidget;
    _indicatorSlot->setFixedSize(22, 22);
    _indicatorSlot->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* slot = new QHBoxLayout(_indicatorSlot);
    slot->setContentsMargins(0, 0, 0, 0);
    head->addWidget(_indicatorSlot, 0, Qt::AlignVCenter);
    head->addWidget(title, 1);
    _arrow = new IconView(Icon::expandMore, 22, &Theme::secondaryText);
    _arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    head->addWidget(_arrow);
    column->addWidget(_header);
    // Only the large form puts its rows in a scroll area; the strip's rows sit in the column
    // itself.
    _scroll = scrollable(_rowsBox);
    _scroll->setObjectName(QStringLiteral("TaskScroll"));
    column->addWidget(_scroll);
  }
  layout()->addWidget(_frame);
}

void TaskListWidget::updateHeader(const std::vector<AITask>& tasks) {
  const HeaderLook look = headerLook(tasks);
  // The current mark is kept when it already matches the look, so a running spinner is not rebuilt
  // on each refresh. For example, with the look underWay and a Spinner already in place, shown is
  // true and nothing is replaced.
  const auto* icon = dynamic_cast<IconView*>(_indicator);
  const bool shown = look == HeaderLook::underWay
                         ? dynamic_cast<Spinner*>(_indicator) != nullptr
                         : icon && icon->icon() == (look == HeaderLook::failed ? Icon::error : Icon::history);
  if (!shown) {
    delete _indicator;
    switch (look) {
      case HeaderLook::failed: _indicator = new IconView(Icon::error, 22, &Theme::error); break;
      case HeaderLook::underWay: _indicator = new Spinner(18, &Theme::primary); break;
      case HeaderLook::done: _indicator = new IconView(Icon::history, 22, &Theme::secondaryText); break;
    }
    _indicator->setObjectName(QStringLiteral("TasksIndicator"));
    _indicatorSlot->layout()->addWidget(_indicator);
  }
  // _arrow is built as an IconView in buildFrame whenever the form is large, and this method runs
  // only in that form.
  static_cast<IconView*>(_arrow)->setIcon(_expanded ? Icon::expandLess : Icon::expandMore);
  _scroll->setVisible(_expanded);
}

void TaskListWidget::showRows(const std::vector<AITask>& tasks) {
  // A row whose task is unchanged is kept, so that its look (and a press on it) goes on.
  std::vector<TaskItemWidget*> next;
  // Rows are matched by task equality, and a matched row is nulled so it is used at most once. For
  // example, old rows [A, B] and tasks [B, C] keep B, make C and delete A.
  std::vector<TaskItemWidget*> old = std::move(_rows);
  for (const AITask& task : tasks) {
    auto kept = std::find_if(old.begin(), old.end(), [&](TaskItemWidget* row) { return row && row->task() == task; });
    if (kept != old.end()) {
      next.push_back(*kept);
      *kept = nullptr;
    } else {
      next.push_back(new TaskItemWidget(_container, task, _compact));
    }
  }
  for (TaskItemWidget* row : old) delete row;
  // Taking each row out and adding it back puts the layout in the order of the tasks, new rows
  // included.
  for (TaskItemWidget* row : next) _rowsLayout->removeWidget(row);
  for (TaskItemWidget* row : next) _rowsLayout->addWidget(row);
  _rows = std::move(next);
  fitListHeight();
}

void TaskListWidget::fitListHeight() {
  // Only the large form has a scroll area to size.
  if (_compact || !_scroll) return;
  // Counted from the rows: rows just added are shown only on a later turn, and until then
  // the layout leaves them out of its size.
  const QMargins margins = _rowsLayout->contentsMargins();
  const int rows = static_cast<int>(_rows.size());
  // For example, with margins 2 and 8, three rows and spacing 6, the content is 10 + 3 ×
  // kLargeHeight + 12.
  const int content = margins.top() + margins.bottom() + rows * TaskItemWidget::kLargeHeight +
                      std::max(0, rows - 1) * _rowsLayout->spacing();
  // The height is capped at a third of the window's height; with no window known it takes the
  // content height.
  const int limit = _window ? _window->height() / 3 : content;
  _scroll->setFixedHeight(std::max(0, std::min(content, limit)));
}

}  // namespace zovra::app
