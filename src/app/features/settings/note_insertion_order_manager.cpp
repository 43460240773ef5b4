/*
 * Edits an ordered list of note sections and Tab key presses, shown as rows that can be added,
 * removed, dragged into a new order or reset to the default. `_items` is the list on screen: each
 * edit builds a new list, apply() shows it at once and writes its keys to the store in a detached
 * task. Values coming back from the store reach syncWith through follow, which rebuilds only when
 * the keys differ, so the manager's own writes cause no second rebuild. A drag runs from
 * DragHandle through beginDrag, dragTo and endDrag. Every rebuild or reset cancels a drag in
 * progress first, because the rows it points at are replaced.
 */
#include "app/features/settings/note_insertion_order_manager.h"

#include <algorithm>

#include <QApplication>
#include <QFontDatabase>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "app/features/settings/saving.h"
#include "app/features/settings/wrap_list_tile.h"
#include "app/providers/note_preferences_providers.h"
#include "app/widgets/button.h"
#include "app/widgets/card.h"
#include "app/widgets/clear_layout.h"
#include "app/widgets/icon_button.h"
#include "app/widgets/icons.h"
#include "app/widgets/labels.h"
#include "app/widgets/overlays.h"
#include "async/detached.h"

namespace zovra::app {
namespace {

// Returns a pointer to a Theme member, applied to the current theme with `.*`.
ThemeColor accentOf(bool keyPress) { return keyPress ? &Theme::amber : &Theme::primary; }

// The handle an entry is dragged by: the only place of its row where a drag starts.
class DragHandle final : public QWidget {
 public:
  // Holds the manager by reference; the handle lives inside a row that the manager builds and
  // owns.
  DragHandle(NoteInsertionOrderManager& manager, std::string id) : _manager(manager), _id(std::move(id)) {
    setObjectName(QStringLiteral("DragHandle"));
    setFixedSize(24, 32);
    setCursor(Qt::OpenHandCursor);
    setToolTip(QStringLiteral("Drag to reorder"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setFont(iconFont(22));
    painter.setPen(Theme::current().secondaryText);
    painter.drawText(rect(), Qt::AlignCenter, iconGlyph(Icon::dragHandle));
  }
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    setCursor(Qt::ClosedHandCursor);
    // Global coordinates are kept because the manager maps them into its own space, and the row
    // under the handle can move.
    _pressedAt = event->globalPosition().toPoint();
    event->accept();
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    event->accept();
    if (!_pressedAt) return;
    const QPoint at = event->globalPosition().toPoint();
    // A drag starts only once the pointer has moved startDragDistance in Manhattan length from the
    // press. With a distance of 10, a move of (4, 5) gives 9 and starts nothing. From then on each
    // move calls dragTo.
    if (_manager.dragging() != _id) {
      if ((at - *_pressedAt).manhattanLength() < QApplication::startDragDistance()) return;
      // Begins at the press point, so the grab offset is measured from where the button went down.
      _manager.beginDrag(_id, *_pressedAt);
    }
    _manager.dragTo(at);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    event->accept();
    if (event->button() != Qt::LeftButton) return;
    setCursor(Qt::OpenHandCursor);
    _pressedAt.reset();
    // The drop rebuilds the rows, this handle's among them: nothing of it is used after it.
    if (_manager.dragging() == _id) _manager.endDrag(event->globalPosition().toPoint());
  }

 private:
  NoteInsertionOrderManager& _manager;
  std::string _id;
  std::optional<QPoint> _pressedAt;
};

// The small round badge with the entry's position.
class PositionBadge final : public QWidget {
 public:
  // `position` is the row's index plus one, as rebuildRows passes it.
  PositionBadge(int position, bool keyPress) : _position(position), _keyPress(keyPress) {
    setObjectName(QStringLiteral("PositionBadge"));
    setFixedSize(24, 24);
  }
  int position() const { return _position; }

 protected:
  void paintEvent(QPaintEvent*) override {
    const Theme& theme = Theme::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = theme.*accentOf(_keyPress);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(accent, _keyPress ? 0.30 : 0.16));
    painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    painter.setFont(textFont(12, true));
    painter.setPen(_keyPress ? theme.onSurface : theme.primary);
    painter.drawText(rect(), Qt::AlignCenter, QString::number(_position));
  }

 private:
  int _position;
  bool _keyPress;
};

// The "SECTION" or "KEY PRESS" tag.
class KindTag final : public QWidget {
 public:
  explicit KindTag(bool keyPress)
      : _keyPress(keyPress), _text(keyPress ? QStringLiteral("KEY PRESS") : QStringLiteral("SECTION")) {
    setObjectName(QStringLiteral("KindTag"));
    // The width fits the text with 8 px on each side.
    setFixedSize(QFontMetrics(tagFont()).horizontalAdvance(_text) + 16, 22);
  }
  const QString& text() const { return _text; }

 protected:
  void paintEvent(QPaintEvent*) override {
    const Theme& theme = Theme::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = theme.*accentOf(_keyPress);
    painter.setPen(QPen(withAlpha(accent, 0.55), 1));
    painter.setBrush(withAlpha(accent, _keyPress ? 0.18 : 0.10));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    painter.setFont(tagFont());
    painter.setPen(_keyPress ? theme.onSurface : theme.primary);
    painter.drawText(rect(), Qt::AlignCenter, _text);
  }

 private:
  static QFont tagFont() {
    QFont font = textFont(10, true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    return font;
  }
  bool _keyPress;
  QString _text;
};

// One entry's row: the tile on a tinted background with an accent at its left edge, amber for
// a key press and the primary colour for a section.
class OrderRow final : public QWidget {
 public:
  OrderRow(bool keyPress, WrapListTile* tile) : _keyPress(keyPress) {
    auto* fill = new QVBoxLayout(this);
    // The 6 px left margin leaves room for the 4 px accent bar painted at the left edge.
    fill->setContentsMargins(6, 0, 0, 0);
    fill->addWidget(tile);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const Theme& theme = Theme::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = theme.*accentOf(_keyPress);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    painter.fillPath(shape, _keyPress ? withAlpha(accent, theme.dark ? 0.10 : 0.08) : withAlpha(accent, 0.06));
    painter.setPen(QPen(withAlpha(accent, _keyPress ? 0.35 : 0.22), 1));
    painter.drawPath(shape);
    // The clip makes the accent bar follow the rounded left corners.
    painter.setClipPath(shape);
    painter.fillRect(QRectF(0, 0, 4, height()), withAlpha(accent, _keyPress ? 0.85 : 0.9));
  }

 private:
  bool _keyPress;
};

// Key presses use the system's fixed-width font at 13 px demibold; sections use the bold text
// font.
QFont titleFontOf(bool keyPress) {
  if (!keyPress) return textFont(13, true);
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPixelSize(13);
  font.setWeight(QFont::DemiBold);
  return font;
}

// The keys alone are what the store holds and what syncWith compares.
std::vector<std::string> keysOf(const std::vector<NoteOrderItem>& items) {
  std::vector<std::string> keys;
  keys.reserve(items.size());
  for (const auto& item : items) keys.push_back(item.key);
  return keys;
}

}  // namespace

NoteInsertionOrderManager::NoteInsertionOrderManager(std::shared_ptr<state::Container> container, QWidget* parent)
    : QWidget(parent), _ref(new state::WidgetRef(this, std::move(container), [this] { follow(); })) {
  setObjectName(QStringLiteral("NoteInsertionOrderManager"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);

  auto* header = new QHBoxLayout;
  header->setSpacing(12);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(4);
  texts->addWidget(new ThemedLabel(QStringLiteral("Note Insertion Sequence"), textFont(18, true)));
  auto* explanation = new ThemedLabel(
      QStringLiteral("Customize the order in which note sections and Tab key presses are sent when the Note Insertion "
                     "hotkey (F10 or /) is pressed. Drag items to reorder."),
      textFont(13), &Theme::secondaryText);
  explanation->setWordWrap(true);
  texts->addWidget(explanation);
  header->addLayout(texts, 1);
  auto* reset = new Button(QStringLiteral("Reset to Default"), Button::Kind::text, Icon::restore);
  reset->setObjectName(QStringLiteral("ResetToDefault"));
  reset->setCompact(true);
  connect(reset, &Button::clicked, this, [this] { resetToDefault(); });
  header->addWidget(reset, 0, Qt::AlignTop);
  column->addLayout(header);

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(10);
  auto* addTab = new Button(QStringLiteral("Add Tab"), Button::Kind::outlined, Icon::tabKey);
  addTab->setObjectName(QStringLiteral("AddTab"));
  addTab->setCompact(true);
  connect(addTab, &Button::clicked, this, [this] { this->addTab(); });
  buttons->addWidget(addTab);
  _sectionButton = new Button(QString(), Button::Kind::outlined, Icon::add);
  _sectionButton->setObjectName(QStringLiteral("AddSection"));
  _sectionButton->setCompact(true);
  connect(_sectionButton, &Button::clicked, this, [this] { openSectionMenu(); });
  buttons->addWidget(_sectionButton);
  buttons->addStretch(1);
  column->addLayout(buttons);

  _list = new QVBoxLayout;
  _list->setSpacing(6);
  column->addLayout(_list);
  follow();
}

// follow watches and so subscribes; showStored only reads the current value once.
void NoteInsertionOrderManager::follow() { syncWith(_ref->watch(noteInsertionOrderPrefProvider)); }

void NoteInsertionOrderManager::showStored() { syncWith(_ref->read(noteInsertionOrderPrefProvider)); }

void NoteInsertionOrderManager::syncWith(const std::vector<std::string>& stored) {
  // Skipped when the keys already match, for example when the manager's own write comes back.
  // `_shown` forces the first call to build even when both lists are empty, so the empty-sequence
  // panel appears.
  if (_shown && keysOf(_items) == stored) return;
  _shown = true;
  // Another sequence came from the store while an entry was dragged: that entry is no longer
  // shown, so the drag ends without a drop.
  cancelDrag();
  std::vector<NoteOrderItem> items;
  items.reserve(stored.size());
  // Entries are recreated from their keys, so the rows are rebuilt with the entries' new ids.
  for (const auto& key : stored) items.push_back(NoteOrderItem::create(key));
  _items = std::move(items);
  rebuildRows();
}

// Lists, in the order addableSectionKeys gives, each section key not yet in the list.
std::vector<std::string> NoteInsertionOrderManager::missingSections() const {
  std::vector<std::string> missing;
  for (const auto& key : addableSectionKeys()) {
    if (std::none_of(_items.begin(), _items.end(), [&key](const NoteOrderItem& item) { return item.key == key; })) {
      missing.push_back(key);
    }
  }
  return missing;
}

// Shown before the write finishes. When the write reaches the store, follow sees the same keys and
// leaves the rows alone.
void NoteInsertionOrderManager::apply(std::vector<NoteOrderItem> items) {
  cancelDrag();
  _items = std::move(items);
  rebuildRows();
  // The QPointer lets write() skip the refresh if the manager was destroyed while saving.
  async::startDetached(write(_ref->container(), keysOf(_items), QPointer<NoteInsertionOrderManager>(this)));
}

QCoro::Task<void> NoteInsertionOrderManager::write(std::shared_ptr<state::Container> container,
                                                    std::vector<std::string> keys,
                                                    QPointer<NoteInsertionOrderManager> manager) {
  auto order = container->notifier(noteInsertionOrderPrefProvider);
  // A failed save re-reads the store, putting the previous order back on screen.
  QCoro::Task<bool> outcome = saved(container, order->setOrder(std::move(keys)));
  const bool written = co_await std::move(outcome);
  if (!written && manager) manager->showStored();
}

QCoro::Task<void> NoteInsertionOrderManager::reset(std::shared_ptr<state::Container> container,
                                                    QPointer<NoteInsertionOrderManager> manager) {
  auto order = container->notifier(noteInsertionOrderPrefProvider);
  QCoro::Task<bool> outcome = saved(container, order->resetToDefault());
  // The outcome is ignored: the rows show whatever the store holds afterwards, whether or not the
  // reset succeeded.
  co_await std::move(outcome);
  if (manager) manager->showStored();
}

void NoteInsertionOrderManager::addTab() {
  auto items = _items;
  items.push_back(NoteOrderItem::create(kTabKey));
  apply(std::move(items));
}

void NoteInsertionOrderManager::addSection(const std::string& key) {
  auto items = _items;
  items.push_back(NoteOrderItem::create(key));
  apply(std::move(items));
}

void NoteInsertionOrderManager::removeEntry(const std::string& id) {
  auto items = _items;
  // Removes only the first entry with this id; an unknown id changes and writes nothing.
  const auto found = std::find_if(items.begin(), items.end(), [&id](const NoteOrderItem& item) { return item.id == id; });
  if (found == items.end()) return;
  items.erase(found);
  apply(std::move(items));
}

void NoteInsertionOrderManager::moveEntry(std::size_t oldIndex, std::size_t gap) {
  // A gap lies between rows: gap 0 is before the first row and gap size() after the last, so the
  // accepted range is 0 to size() inclusive.
  if (oldIndex >= _items.size() || gap > _items.size()) return;
  apply(movedToGap(_items, oldIndex, gap));
}

void NoteInsertionOrderManager::resetToDefault() {
  async::startDetached(reset(_ref->container(), QPointer<NoteInsertionOrderManager>(this)));
}

void NoteInsertionOrderManager::openSectionMenu() {
  const auto missing = missingSections();
  if (missing.empty()) return;
  std::vector<MenuEntry> entries;
  for (const auto& key : missing) {
    const NoteOrderKeyLook look = noteOrderKeyLook(key);
    // The key is copied into the callback, and the guard skips it if the manager is gone by the
    // time the menu entry is chosen.
    entries.push_back({look.title, [guard = QPointer<NoteInsertionOrderManager>(this), key] {
                         if (guard) guard->addSection(key);
                       },
                       look.icon});
  }
  // The menu opens 4 px below the button's bottom edge.
  showPopupMenu(*_sectionButton, _sectionButton->mapToGlobal(QPoint(0, _sectionButton->height() + 4)),
                std::move(entries), "section-menu");
}

void NoteInsertionOrderManager::updateSectionButton() {
  const std::size_t missing = missingSections().size();
  _sectionButton->setText(missing > 0 ? QStringLiteral("Add Section (%1)").arg(missing)
                                      : QStringLiteral("All Sections Added"));
  _sectionButton->setToolTip(missing > 0 ? QStringLiteral("Add a note section")
                                         : QStringLiteral("All sections are currently included"));
  _sectionButton->setEnabled(missing > 0);
  // The text changes length with the count, so the button's size hint is refreshed.
  _sectionButton->updateGeometry();
}

// Rows carry their entry's id as object name, set in rebuildRows; an id without a row gives null.
QWidget* NoteInsertionOrderManager::rowOf(const std::string& id) const {
  for (QWidget* row : _rows) {
    if (row->objectName() == QString::fromStdString(id)) return row;
  }
  return nullptr;
}

void NoteInsertionOrderManager::rebuildRows() {
  clearLayout(_list);
  // Emptied along with the layout, so that rowOf and gapAt see only the rows built below.
  _rows.clear();
  updateSectionButton();
  if (_items.empty()) {
    auto* box = new Panel;
    box->setObjectName(QStringLiteral("EmptySequence"));
    auto* fill = new QVBoxLayout(box);
    fill->setContentsMargins(16, 20, 16, 20);
    auto* text = new ThemedLabel(QStringLiteral("No sections in insertion sequence. Use \"Add Tab\", \"Add Section\", "
                                                "or \"Reset to Default\" above."),
                                 textFont(13), &Theme::secondaryText);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    fill->addWidget(text);
    _list->addWidget(box);
    return;
  }
  for (std::size_t index = 0; index < _items.size(); ++index) {
    const NoteOrderItem& item = _items[index];
    const NoteOrderKeyLook look = noteOrderKeyLook(item.key);

    auto* leading = new QWidget;
    auto* leadingRow = new QHBoxLayout(leading);
    leadingRow->setContentsMargins(0, 0, 0, 0);
    leadingRow->setSpacing(8);
    leadingRow->addWidget(new DragHandle(*this, item.id));
    leadingRow->addWidget(new PositionBadge(static_cast<int>(index) + 1, look.keyPress));
    leadingRow->addWidget(new IconView(look.icon, 20, look.keyPress ? &Theme::amber : &Theme::primary));
    // Fixed at its size hint so the group keeps its width in the tile.
    leading->setFixedSize(leading->sizeHint());

    auto* trailing = new QWidget;
    auto* trailingRow = new QHBoxLayout(trailing);
    trailingRow->setContentsMargins(0, 0, 0, 0);
    trailingRow->setSpacing(6);
    trailingRow->addWidget(new KindTag(look.keyPress));
    auto* remove = new IconButton(Icon::close, look.keyPress ? QStringLiteral("Remove tab") : QStringLiteral("Remove section"), 30);
    remove->setObjectName(QStringLiteral("RemoveEntry"));
    // Captures the id rather than the index, so the button removes the right entry even if the
    // list has changed since.
    connect(remove, &IconButton::clicked, this, [this, id = item.id] { removeEntry(id); });
    trailingRow->addWidget(remove);
    trailing->setFixedSize(trailing->sizeHint());

    WrapListTile::Options options;
    options.leading = leading;
    options.title = look.title;
    options.trailing = trailing;
    options.padding = QMargins(6, 4, 8, 4);
    options.radius = 10;
    options.titleFont = titleFontOf(look.keyPress);
    options.titleColor = &Theme::onSurface;
    auto* row = new OrderRow(look.keyPress, new WrapListTile(std::move(options)));
    // The id as object name is how rowOf finds this row.
    row->setObjectName(QString::fromStdString(item.id));
    _list->addWidget(row);
    _rows.push_back(row);
  }
}

std::optional<std::string> NoteInsertionOrderManager::dragging() const {
  if (!_drag) return std::nullopt;
  return _drag->id;
}

void NoteInsertionOrderManager::beginDrag(const std::string& id, QPoint globalPosition) {
  // Any earlier drag ends first, so at most one ghost and one indicator exist at a time.
  cancelDrag();
  const auto found = std::find_if(_items.begin(), _items.end(), [&id](const NoteOrderItem& item) { return item.id == id; });
  QWidget* row = rowOf(id);
  if (found == _items.end() || !row) return;
  // The grab offset is the pointer's position within the row, so the ghost keeps the same distance
  // from the pointer as it moves.
  Drag drag{id, static_cast<std::size_t>(found - _items.begin()), row->mapFromGlobal(globalPosition), {}, {}};
  // The row lifted off the list follows the pointer; its place stays, faded, until the drop.
  auto* ghost = new QLabel(this);
  ghost->setObjectName(QStringLiteral("DragGhost"));
  ghost->setPixmap(row->grab());
  // The ghost and the indicator let mouse events pass through to the widgets below them.
  ghost->setAttribute(Qt::WA_TransparentForMouseEvents);
  ghost->resize(row->size());
  auto* faded = new QGraphicsOpacityEffect(row);
  faded->setOpacity(0.35);
  row->setGraphicsEffect(faded);
  auto* indicator = new Backdrop(&Theme::primary, this);
  indicator->setObjectName(QStringLiteral("DropIndicator"));
  indicator->setAttribute(Qt::WA_TransparentForMouseEvents);
  drag.ghost = ghost;
  drag.indicator = indicator;
  _drag = std::move(drag);
  // Placed before they are shown, so neither appears at the manager's top-left corner first.
  dragTo(globalPosition);
  ghost->show();
  ghost->raise();
  indicator->show();
  indicator->raise();
}

void NoteInsertionOrderManager::dragTo(QPoint globalPosition) {
  if (!_drag) return;
  if (QWidget* row = rowOf(_drag->id); row && _drag->ghost) {
    const QPoint at = mapFromGlobal(globalPosition) - _drag->grabOffset;
    // Only the vertical position follows the pointer; the ghost stays aligned with the row's left
    // edge.
    _drag->ghost->move(row->mapTo(this, QPoint(0, 0)).x(), at.y());
  }
  placeDragIndicator(gapAt(globalPosition));
}

void NoteInsertionOrderManager::endDrag(QPoint globalPosition) {
  if (!_drag) return;
  const std::size_t oldIndex = _drag->oldIndex;
  // Worked out from the rows as they stand, before cancelDrag removes the ghost and the fading.
  const std::size_t gap = gapAt(globalPosition);
  cancelDrag();
  // Dropped beside itself: nothing moved, nothing is written.
  if (gap == oldIndex || gap == oldIndex + 1) return;
  moveEntry(oldIndex, gap);
}

void NoteInsertionOrderManager::cancelDrag() {
  if (!_drag) return;
  if (_drag->ghost) _drag->ghost->deleteLater();
  if (_drag->indicator) _drag->indicator->deleteLater();
  if (QWidget* row = rowOf(_drag->id)) row->setGraphicsEffect(nullptr);
  _drag.reset();
}

// Returns the index of the first row whose vertical centre lies below the pointer. With centres at
// 20, 60 and 100, y = 70 gives gap 2 and y = 150 gives gap 3, after the last row.
std::size_t NoteInsertionOrderManager::gapAt(QPoint globalPosition) const {
  const int y = mapFromGlobal(globalPosition).y();
  for (std::size_t index = 0; index < _rows.size(); ++index) {
    const QRect box(_rows[index]->mapTo(this, QPoint(0, 0)), _rows[index]->size());
    if (y < box.center().y()) return index;
  }
  return _rows.size();
}

void NoteInsertionOrderManager::placeDragIndicator(std::size_t gap) {
  // No indicator is placed while the list is empty.
  if (!_drag || !_drag->indicator || _rows.empty()) return;
  // A gap past the last row is drawn under the last row; any other gap is drawn above the row at
  // that index.
  const QWidget* reference = gap < _rows.size() ? _rows[gap] : _rows.back();
  const QPoint topLeft = reference->mapTo(this, QPoint(0, 0));
  // The 3 px line sits 4 px above the row's top edge, or 1 px below the last row's bottom edge.
  const int y = gap < _rows.size() ? topLeft.y() - 4 : topLeft.y() + reference->height() + 1;
  _drag->indicator->setGeometry(topLeft.x(), y, reference->width(), 3);
}

}  // namespace zovra::app
