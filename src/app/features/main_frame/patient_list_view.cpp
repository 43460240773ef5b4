/*
 * Shows the filtered patients grouped by day as one scrolling list. PatientListView watches the
 * selected id and the filtered day map and passes them, with the current time, into
 * PatientListModel. It shows "All clear!" instead of the list when the map is empty. The inner
 * List draws each row through PatientListDelegate, then paints the top day's pinned header over
 * the rows. Clicks, long presses and context-menu requests are resolved to a patient row and
 * handed back to the view's open and openMenu. followClock keeps re-arming a scheduler timer, so
 * the model's time moves on whenever a label or hint would read differently.
 */
#include "app/features/main_frame/patient_list_view.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QVBoxLayout>

#include "app/features/main_frame/my_date_header.h"
#include "app/features/main_frame/patient_context_menu.h"
#include "app/features/main_frame/patient_list_model.h"
#include "app/features/main_frame/patient_tile.h"
#include "app/providers/app_router_provider.h"
#include "app/providers/fb_patient_list.h"
#include "app/providers/selected_patient.h"
#include "app/widgets/gestures.h"
#include "app/widgets/labels.h"
#include "console/console.h"

namespace zovra::app {
namespace {

// Paints each row from scratch: a header row by a MyDateHeader, a patient row by a PatientTile,
// both built per call from the model's data and time.
class PatientListDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
    // The cast holds because this delegate is only installed by List, whose model is a
    // PatientListModel.
    const auto& model = static_cast<const PatientListModel&>(*index.model());
    // The width is the view's: rows are as wide as the list.
    return {1,
            model.kindAt(index.row()) == PatientListModel::RowKind::header ? MyDateHeader::kHeight : PatientTile::kHeight};
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const auto& model = static_cast<const PatientListModel&>(*index.model());
    // The tile and header change the pen, brush, font and render hints, so saving and restoring
    // keeps them from leaking into the next row drawn with the same painter.
    painter->save();
    // patientAt gives null for a header row, which is what routes header rows to the else branch.
    if (const Patient* patient = model.patientAt(index.row())) {
      // The hover state is set by the view because List turns on mouse tracking.
      PatientTile(*patient).paint(*painter, option.rect, model.now(), model.isSelected(index.row()),
                                  option.state & QStyle::State_MouseOver);
    } else {
      MyDateHeader(model.dayAt(index.row())).paint(*painter, option.rect, model.now());
    }
    painter->restore();
  }

  // A row that cuts its name or hint shows them whole while the pointer rests on it.
  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override {
    // Help events other than tooltips, such as "What's This", keep the base behaviour.
    if (event->type() != QEvent::ToolTip) return QStyledItemDelegate::helpEvent(event, view, option, index);
    const auto& model = static_cast<const PatientListModel&>(*index.model());
    const Patient* patient = model.patientAt(index.row());
    // Header rows never get a tooltip.
    const std::optional<QString> whole =
        patient ? PatientTile(*patient).wholeTextWhenCut(option.rect, model.now(), model.isSelected(index.row()))
                : std::nullopt;
    // Hiding and still returning true clears a tooltip left over from a cut row the pointer just
    // came from, and marks the event handled so no default tooltip appears.
    if (!whole) {
      QToolTip::hideText();
      return true;
    }
    // Passing the row's rect makes the tooltip hide as soon as the pointer leaves that row.
    QToolTip::showText(event->globalPos(), *whole, view->viewport(), option.rect);
    return true;
  }
};

}  // namespace

// The rows, with the pinned header drawn over them and the gestures that open a patient.
class PatientListView::List final : public QListView {
 public:
  // There is no view selection: the marked row comes from the model's selected id. Per-pixel
  // scrolling lets the pinned header slide smoothly. Batched layout places 500 rows per pass, so a
  // long list does not block while it is laid out.
  List(PatientListView& owner, PatientListModel& model) : _owner(owner), _model(model) {
    setObjectName(QStringLiteral("PatientList"));
    setModel(&model);
    setItemDelegate(new PatientListDelegate(this));
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    setLayoutMode(QListView::Batched);
    setBatchSize(500);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    // Setting _longPressed lets the release that ends the long press skip opening the patient.
    LongPress::attach(*viewport(), [this](QPoint at, Qt::MouseButton) {
      _longPressed = true;
      const int row = patientRowAt(at);
      if (row >= 0) _owner.openMenu(row, viewport()->mapToGlobal(at));
    }, Qt::LeftButton);
  }

  // The header drawn at the top for the day being scrolled, and where it is drawn.
  std::pair<int, QRect> pinned() const {
    // The row at the viewport's top edge decides which day is pinned; x = 1 lies inside every
    // full-width row. The index is invalid when the list has no rows, and then nothing is pinned.
    const QModelIndex top = indexAt(QPoint(1, 0));
    if (!top.isValid()) return {-1, {}};
    const int header = _model.headerOf(top.row());
    int y = 0;
    if (const int next = _model.nextHeaderAfter(top.row()); next >= 0) {
      // The next header pushes the pinned one up. With the next header's top at 10 and header
      // height H, y = 10 - H, so the pinned header's bottom meets the next header's top. While the
      // next header is H or more below the top, min keeps y at 0.
      y = std::min(0, visualRect(_model.index(next)).top() - MyDateHeader::kHeight);
    }
    return {header, QRect(0, y, viewport()->width(), MyDateHeader::kHeight)};
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    // The rows are drawn first, so the pinned header covers whatever row is under it.
    QListView::paintEvent(event);
    const auto [header, area] = pinned();
    if (header < 0) return;
    QPainter painter(viewport());
    MyDateHeader(_model.dayAt(header)).paint(painter, area, _model.now());
  }

  // The pinned header moves with every scroll, so the whole page is drawn anew.
  void scrollContentsBy(int dx, int dy) override {
    QListView::scrollContentsBy(dx, dy);
    viewport()->update();
  }

  void mousePressEvent(QMouseEvent* event) override {
    _longPressed = false;
    // Only a left press records a row; any other button leaves -1, so its release opens nothing.
    _pressedRow = event->button() == Qt::LeftButton ? patientRowAt(event->position().toPoint()) : -1;
    QListView::mousePressEvent(event);
  }

  void mouseReleaseEvent(QMouseEvent* event) override {
    // A patient opens only when the left button is released over the same patient row it was
    // pressed on, and not after a long press. Dragging off the row cancels the open.
    QListView::mouseReleaseEvent(event);
    const int row = patientRowAt(event->position().toPoint());
    if (event->button() != Qt::LeftButton || _longPressed || row < 0 || row != _pressedRow) return;
    _pressedRow = -1;
    _owner.open(row);
  }

  void contextMenuEvent(QContextMenuEvent* event) override {
    const int row = patientRowAt(event->pos());
    if (row >= 0) _owner.openMenu(row, event->globalPos());
    // Accepting stops the request from reaching the parent widgets, even over a header.
    event->accept();
  }

 private:
  // The patient row under a point of the viewport; none under the pinned header.
  int patientRowAt(QPoint at) const {
    // The pinned header covers the rows beneath it, so a point on it hits no patient. When nothing
    // is pinned the rect is empty and contains no point.
    if (pinned().second.contains(at)) return -1;
    const QModelIndex index = indexAt(at);
    return index.isValid() && _model.patientAt(index.row()) ? index.row() : -1;
  }

  PatientListView& _owner;
  PatientListModel& _model;
  int _pressedRow = -1;
  bool _longPressed = false;
};

// The WidgetRef calls refresh whenever a watched value changes. The label is given a tile's
// height. The trailing stretch keeps the label at the top when the list is hidden.
PatientListView::PatientListView(std::shared_ptr<state::Container> container, QWidget* parent)
    : QWidget(parent),
      _ref(new state::WidgetRef(this, std::move(container), [this] { refresh(); })),
      _model(new PatientListModel(this)),
      _list(new List(*this, *_model)),
      _allClear(new ThemedLabel(QStringLiteral("All clear!"), textFont(TextStyle::body), &Theme::secondaryText)) {
  setObjectName(QStringLiteral("PatientListView"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  _allClear->setObjectName(QStringLiteral("AllClear"));
  _allClear->setAlignment(Qt::AlignCenter);
  _allClear->setFixedHeight(PatientTile::kHeight);
  column->addWidget(_allClear);
  column->addWidget(_list, 1);
  column->addStretch(0);
  _model->setNow(async::scheduler().now());
  refresh();
  // This arms the first timer even when refresh found no change in the days and so did not arm one
  // itself.
  followClock();
}

void PatientListView::refresh() {
  // Watching, rather than reading, makes later changes of these values run refresh again.
  const std::string selected = _ref->watch(selectedPatientIdProvider);
  console::printLine("Building PatientListView with selected patient ID: " + selected);
  PatientDayMap days = _ref->watch(filteredPatientListMapProvider);
  // Emptiness is taken before the map is moved into the model.
  const bool empty = days.empty();
  // A change of the patients keeps the place the user has scrolled to.
  const int scrolled = _list->verticalScrollBar()->value();
  _model->setNow(async::scheduler().now());
  if (_model->setDays(std::move(days))) {
    // Laying the rows out now gives the scroll bar its new range before the old position is put
    // back.
    _list->doItemsLayout();
    _list->verticalScrollBar()->setValue(scrolled);
    // New groups can bring a different next midnight or hint change, so the timer is re-armed.
    followClock();
  }
  // The selection is passed on even when the days are unchanged.
  _model->setSelectedId(selected);
  _allClear->setVisible(empty);
  _list->setVisible(!empty);
}

// Labels and hints are computed for a moment; the list moves that moment on when a label or a
// hint would read differently (at local midnight, or when a patient's hint counts down).
void PatientListView::followClock() {
  const QDateTime now = async::scheduler().now();
  // The wait is at least 1 ms, so a change time already reached does not re-arm with no delay. For
  // example, a nextChange 5 ms in the past gives msecsTo = -5 and a wait of 1.
  const qint64 wait = std::max<qint64>(1, now.msecsTo(_model->nextChange()));
  // The callback moves the model's time on, repaints the visible rows without resetting them (row
  // heights do not depend on time) and schedules the next change.
  _nextChange = async::scheduler().callAfter(std::chrono::milliseconds(wait), [this] {
    _model->setNow(async::scheduler().now());
    _list->viewport()->update();
    followClock();
  });
}

void PatientListView::open(int row) {
  const Patient* patient = _model->patientAt(row);
  if (!patient) return;
  // A patient's page is routed to as "/" followed by its id.
  _ref->read(appRouterProvider)->go("/" + patient->id());
}

void PatientListView::openMenu(int row, QPoint globalPosition) {
  const Patient* patient = _model->patientAt(row);
  if (!patient) return;
  openPatientContextMenu(*this, globalPosition, *patient, _ref->container());
}

QListView* PatientListView::list() const { return _list; }

// isHidden is used rather than isVisible, so this reads true even before the view itself is shown.
bool PatientListView::isAllClear() const { return !_allClear->isHidden(); }

QString PatientListView::pinnedHeader() const {
  const auto [header, area] = _list->pinned();
  // The label is computed for the model's time, so it matches what is painted.
  return header < 0 ? QString() : MyDateHeader(_model->dayAt(header)).label(_model->now());
}

}  // namespace zovra::app
