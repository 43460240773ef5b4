/*
 * Builds the strip's patient picker: a scrolling column of clickable name rows, one per patient in
 * the filtered patient list, with a completed-patients switch floating over the top right corner.
 * The list's WidgetRef calls refresh whenever a watched value changes, and refresh rebuilds every
 * row. resizeEvent places the switch again, 10 pixels from the list's right edge. Releasing a row
 * calls pick, which runs pickPatient detached: route to the patient, shrink to the bar, then blur
 * the window. The switch has its own WidgetRef on the completed flag, and its width animates when
 * the pointer enters or leaves it.
 */
#include "app/features/mini_app/mini_patient_list.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/providers/app_router_provider.h"
#include "app/providers/fb_patient_list.h"
#include "app/services/platform_plugins.h"
#include "app/widgets/card.h"
#include "app/widgets/clear_layout.h"
#include "app/widgets/icons.h"
#include "app/widgets/labels.h"
#include "app/window/strip_window.h"
#include "async/detached.h"

namespace zovra::app {
namespace {

using namespace std::chrono_literals;

// Each row has a fixed height and the row layout has no spacing, so n rows take 40·n pixels of
// scroll content.
constexpr int kRowHeight = 40;
// The list's top margin is this gap plus the switch's 30-pixel height plus 4, that is 42, so the
// first row starts below the switch.
constexpr int kFilterTop = 8;

// Goes to the patient, shrinks the window to the bar, then lets the focus go elsewhere.
QCoro::Task<void> pickPatient(std::shared_ptr<state::Container> container, std::string patientId) {
  // Routing happens before the shrink, so the route already names the patient when the window
  // reaches the bar size.
  container->read(appRouterProvider)->go("/" + patientId);
  // The window control is read before the await, and blur is called on this same object once
  // shrinking finishes.
  auto window = container->read(windowControlProvider);
  co_await shrinkToBar(*container);
  // blur is started detached, not awaited, so this coroutine ends without waiting for the focus to
  // move.
  async::startDetached(window->blur());
}

// One clickable name row. It draws a divider inset 14 pixels on each side along its bottom pixel,
// then a hover fill over the whole row while the pointer is on it; the fill is painted over the
// divider.
class PatientRow final : public QWidget {
 public:
  PatientRow(const QString& name, std::function<void()> onPick) : _onPick(std::move(onPick)) {
    setObjectName(QStringLiteral("PickerRow"));
    setCursor(Qt::PointingHandCursor);
    // WA_Hover repaints the row on enter and leave, which the underMouse check in paintEvent
    // relies on.
    setAttribute(Qt::WA_Hover);
    setFixedHeight(kRowHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 0, 14, 0);
    _name = new ElidedLabel(name, textFont(TextStyle::body));
    // The label ignores the mouse, so presses and releases land on the row itself.
    _name->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(_name);
  }
 protected:
  void paintEvent(QPaintEvent*) override {
    const Theme& theme = Theme::current();
    QPainter painter(this);
    painter.fillRect(QRect(14, height() - 1, width() - 28, 1), theme.divider);
    if (underMouse()) painter.fillRect(rect(), theme.hover);
  }
  // Accepting the press sends the matching release back to this row and keeps the press from
  // reaching the parent.
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
  void mouseReleaseEvent(QMouseEvent* event) override {
    // A pick needs the left button released inside the row, so dragging off the row before release
    // cancels it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) _onPick();
  }

 private:
  ElidedLabel* _name;
  std::function<void()> _onPick;
};

// The completed-patients switch: a check box in a small box, which opens over 200 ms to
// show "Show Completed" left of the check box while the pointer is over it.
class CompletedFilter final : public QWidget {
 public:
  static constexpr int kClosedWidth = 34;
  static constexpr int kHeight = 30;
  static constexpr auto kOpening = 200ms;

  explicit CompletedFilter(std::shared_ptr<state::Container> container)
      : _ref(new state::WidgetRef(this, std::move(container), [this] { follow(); })) {
    setObjectName(QStringLiteral("CompletedFilter"));
    setCursor(Qt::PointingHandCursor);
    setFixedSize(kClosedWidth, kHeight);
    follow();
  }

  bool hovered() const { return _hover; }
  // Example: if the caption advance of the label is 90, the open width is 34 + 90 + 12 = 136.
  static int openWidth() {
    return kClosedWidth + QFontMetrics(textFont(TextStyle::caption)).horizontalAdvance(label()) + 12;
  }
  static QString label() { return QStringLiteral("Show Completed"); }

 protected:
  void enterEvent(QEnterEvent* event) override {
    setHover(true);
    QWidget::enterEvent(event);
  }
  void leaveEvent(QEvent* event) override {
    setHover(false);
    QWidget::leaveEvent(event);
  }
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
    // Only the flag is toggled here; the change returns through the WidgetRef to follow, which
    // stores the new value and repaints.
    auto viewCompleted = _ref->notifier(viewCompletedProvider);
    viewCompleted->setState(!viewCompleted->state());
  }
  void paintEvent(QPaintEvent*) override {
    const Theme& theme = Theme::current();
    const bool checked = _checked;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.fillPath(box, theme.surface);
    painter.setPen(QPen(theme.outline, 1));
    painter.drawPath(box);
    // The check always takes the rightmost 34 pixels, so it stays put while the box widens to the
    // left.
    const QRect check(width() - kClosedWidth, 0, kClosedWidth, height());
    painter.setFont(iconFont(20));
    painter.setPen(checked ? theme.primary : theme.secondaryText);
    painter.drawText(check, Qt::AlignCenter, iconGlyph(checked ? Icon::checkBox : Icon::checkBoxBlank));
    // The label is drawn only once the box is more than 8 pixels wider than closed. It is clipped
    // to the area left of the check, so it is uncovered gradually as the box grows.
    if (width() > kClosedWidth + 8) {
      painter.setFont(textFont(TextStyle::caption));
      painter.setPen(theme.onSurface);
      painter.setClipRect(QRect(0, 0, width() - kClosedWidth, height()));
      painter.drawText(QRect(10, 0, width() - kClosedWidth - 10, height()), Qt::AlignVCenter | Qt::AlignLeft,
                       label());
    }
  }

 private:
  void follow() {
    _checked = _ref->watch(viewCompletedProvider);
    update();
  }
  // Each real change restarts the animation from the current width, so reversing halfway continues
  // from where the box is. The direct call to step draws the first frame without waiting 16 ms.
  void setHover(bool hover) {
    if (hover == _hover) return;
    _hover = hover;
    _from = width();
    _started = async::scheduler().now();
    _frames = async::scheduler().callEvery(16ms, [this] { step(); });
    step();
  }
  void step() {
    // Progress is the elapsed time over 200 ms, clamped to 0..1. Example: opening from 34 toward
    // 136, after 100 ms the width is 34 + 102·0.5 = 85.
    const double elapsed = static_cast<double>(_started.msecsTo(async::scheduler().now()));
    const double progress = std::clamp(elapsed / static_cast<double>(kOpening.count()), 0.0, 1.0);
    const int target = _hover ? openWidth() : kClosedWidth;
    const int width = static_cast<int>(std::lround(_from + (target - _from) * progress));
    // right is read before setFixedWidth, because resizing keeps the left edge. Moving to right −
    // width + 1 then restores the right edge: with right 399 and width 85, x is 315 and the box
    // spans 315..399.
    const int right = geometry().right();
    setFixedWidth(width);
    // Grows to the left: its right edge stays in the corner.
    move(right - width + 1, y());
    // The frame timer stops once the target width is reached.
    if (progress >= 1.0) _frames.cancel();
  }

  state::WidgetRef* _ref;
  bool _checked = false;
  bool _hover = false;
  int _from = kClosedWidth;
  QDateTime _started;
  async::Timer _frames;
};

}  // namespace

MiniPatientList::MiniPatientList(std::shared_ptr<state::Container> container, QWidget* parent)
    : QWidget(parent), _ref(new state::WidgetRef(this, container, [this] { refresh(); })) {
  setObjectName(QStringLiteral("MiniPatientList"));
  auto* layout = new QVBoxLayout(this);
  // The rows begin below the corner box, which opens leftward over the width of a name.
  layout->setContentsMargins(0, kFilterTop + CompletedFilter::kHeight + 4, 0, 6);
  _rows = new QWidget;
  auto* rows = new QVBoxLayout(_rows);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  auto* scroll = scrollable(_rows);
  scroll->setObjectName(QStringLiteral("PickerScroll"));
  layout->addWidget(scroll);
  // The switch is parented straight to the list and kept out of the layout, so it floats over the
  // scroll area and only placeFilter positions it.
  _filter = new CompletedFilter(std::move(container));
  _filter->setParent(this);
  refresh();
}

void MiniPatientList::refresh() {
  auto* rows = static_cast<QVBoxLayout*>(_rows->layout());
  clearLayout(rows);
  // _names is rebuilt in step with the rows, so rowNames matches the row order.
  _names.clear();
  for (const Patient& patient : _ref->watch(filteredPatientListViewProvider)) {
    _names.push_back(QString::fromStdString(patient.name()));
    // The lambda captures the patient id by value, so the row still picks the right patient after
    // the loop moves on.
    rows->addWidget(new PatientRow(_names.back(), [this, id = patient.id()] { pick(id); }));
  }
  // The trailing stretch keeps the rows packed at the top when they are shorter than the scroll
  // area.
  rows->addStretch();
  // Raising keeps the switch above the scroll area.
  _filter->raise();
}

void MiniPatientList::pick(const std::string& patientId) {
  // The container is passed by shared pointer, which keeps it alive while the detached coroutine
  // runs.
  async::startDetached(pickPatient(_ref->container(), patientId));
}

void MiniPatientList::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeFilter();
}

void MiniPatientList::placeFilter() {
  // Example: on a list 300 wide with the switch closed at 34, x is 256. The switch's own animation
  // then shifts it left as it grows.
  _filter->move(width() - _filter->width() - 10, kFilterTop);
  _filter->raise();
}

}  // namespace zovra::app
