/*
 * Builds the application's dialogs, popup menus, covering overlay and drop-down on top of the
 * routing overlay layer. Dialogs, menus and popups each wrap their content in a Surface whose
 * layout margins leave room for its shadow, then hand it to the layer, which gives back the
 * Overlay that closes it. A popup menu fills its column with MenuRow widgets whose choose
 * callbacks close the menu before running the entry's action. DropDown turns its entries into
 * MenuEntry items and opens them through showPopupMenu, getting the chosen index back through a
 * callback. CoveringOverlay is a plain child widget that follows its target through an event
 * filter rather than through the layer.
 */
#include "app/widgets/overlays.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include <utility>

#include "app/widgets/card.h"
#include "app/widgets/labels.h"
#include "app/widgets/spinner.h"
#include "app/widgets/theme.h"
#include "routing/dialog_route.h"

namespace zovra::app {
namespace {

// The rounded, shadowed surface that dialogs and menus are drawn on.
class Surface final : public QWidget {
 public:
  // The radius and shadow are fixed at construction and passed to paintRaisedSurface on every
  // paint.
  Surface(qreal radius, int shadow) : _radius(radius), _shadow(shadow) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    paintRaisedSurface(painter, rect(), {.radius = _radius, .shadow = _shadow, .shade = 0.25f, .outline = 0.7});
  }

 private:
  qreal _radius;
  int _shadow;
};

// One entry of a popup menu: hover highlight, optional icon and check mark.
class MenuRow final : public QWidget {
 public:
  MenuRow(const MenuEntry& entry, std::function<void()> choose) : _entry(entry), _choose(std::move(choose)) {
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // The row height is fixed at 40, the same height sizeHint reports.
    setFixedHeight(40);
    setAccessibleName(entry.label);
  }
  const MenuEntry& entry() const { return _entry; }

  QSize sizeHint() const override {
    const QFontMetrics metrics(textFont(TextStyle::body));
    // Reserves 16 pixels of padding on each side plus 28 for an icon slot and 28 for a check slot,
    // whether the entry has them or not, so every row asks for the same extra width. Example: a
    // label 100 pixels wide gives a hint of 188.
    return {metrics.horizontalAdvance(_entry.label) + 16 + 28 + 28 + 16, 40};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const Theme& theme = Theme::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The highlight follows either the mouse or keyboard focus, so a row reached with Tab looks
    // the same as a hovered one.
    if (underMouse() || hasFocus()) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(theme.hover);
      painter.drawRoundedRect(QRectF(rect()).adjusted(4, 2, -4, -2), 6, 6);
    }
    const QColor color = _entry.destructive ? theme.error : theme.onSurface;
    int x = 16;
    // Without an icon the label starts at 16; with one it moves to 44.
    if (_entry.icon) {
      painter.setFont(iconFont(20));
      painter.setPen(_entry.destructive ? theme.error : theme.secondaryText);
      painter.drawText(QRect(x, 0, 20, height()), Qt::AlignCenter, iconGlyph(*_entry.icon));
      x += 28;
    }
    painter.setFont(textFont(TextStyle::body, _entry.checked));
    painter.setPen(_entry.checked ? theme.primary : color);
    // The 40 pixels kept free at the right hold the check mark, drawn from width() - 36, so a long
    // label is elided before it reaches the mark.
    painter.drawText(QRect(x, 0, width() - x - 40, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(_entry.label, Qt::ElideRight, width() - x - 40));
    if (_entry.checked) {
      painter.setFont(iconFont(18));
      painter.setPen(theme.primary);
      painter.drawText(QRect(width() - 36, 0, 20, height()), Qt::AlignCenter, iconGlyph(Icon::check));
    }
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    // Fires only when the button is released inside the row, so pressing and dragging off the row
    // chooses nothing.
    if (rect().contains(event->position().toPoint())) _choose();
  }
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
      _choose();
      return;
    }
    // Every other key goes to QWidget, so it can reach the parent as usual.
    QWidget::keyPressEvent(event);
  }

 private:
  MenuEntry _entry;
  std::function<void()> _choose;
};

constexpr int kDialogShadow = 14;
constexpr int kMenuShadow = 8;

// A menu's surface with its column of entries.
std::pair<std::unique_ptr<Surface>, QVBoxLayout*> menuSurface() {
  auto surface = std::make_unique<Surface>(10, kMenuShadow);
  auto* column = new QVBoxLayout(surface.get());
  // Half the shadow goes above the entries and one and a half times it below. Example: with
  // kMenuShadow at 8 the margins are 8 left, 10 top, 8 right and 18 bottom.
  column->setContentsMargins(kMenuShadow, 6 + kMenuShadow / 2, kMenuShadow, 6 + kMenuShadow * 3 / 2);
  column->setSpacing(0);
  surface->setMinimumWidth(160);
  return {std::move(surface), column};
}

routing::Overlay* openMenu(QWidget& from, QPoint globalPosition, std::unique_ptr<Surface> surface, std::string name) {
  routing::OverlayLayer* layer = routing::OverlayLayer::of(from);
  routing::OverlayOptions options;
  options.placement = routing::OverlayOptions::Placement::at;
  // Shifts the surface left by the side margin and up by half the shadow, so the point asked for
  // falls at the inner edge of the shadow margin rather than at the widget's corner. Example: a
  // click at (100, 50) in layer coordinates places the surface at (92, 46).
  options.position = layer->mapFromGlobal(globalPosition) - QPoint(kMenuShadow, kMenuShadow / 2);
  options.margin = 4;
  return layer->open(std::move(surface), options, std::move(name));
}

}  // namespace

routing::Overlay* showDialog(QWidget& from, std::unique_ptr<QWidget> content, std::string name) {
  auto surface = std::make_unique<Surface>(20, kDialogShadow);
  auto* column = new QVBoxLayout(surface.get());
  // With kDialogShadow at 14 the margins come to 38 left, 31 top, 38 right and 45 bottom.
  column->setContentsMargins(24 + kDialogShadow, 24 + kDialogShadow / 2, 24 + kDialogShadow,
                             24 + kDialogShadow * 3 / 2);
  // The layout takes over the content and parents it to the surface.
  column->addWidget(content.release());
  routing::OverlayOptions options;
  options.barrier = Theme::current().scrim;
  return routing::showDialog(from, std::move(surface), std::move(name), options);
}

routing::Overlay* showPopupMenu(QWidget& from, QPoint globalPosition, std::vector<MenuEntry> entries,
                                std::string name) {
  auto [surface, column] = menuSurface();
  // The rows are built before the overlay exists, so they share this slot and it is filled once
  // openMenu returns. The QPointer clears itself if the overlay is deleted, so choosing a row
  // after that skips close() and only runs the action.
  auto overlay = std::make_shared<QPointer<routing::Overlay>>();
  for (const MenuEntry& entry : entries) {
    // The action is copied out of the entry into the callback, so the callback does not depend on
    // `entries`, which ends with this call.
    column->addWidget(new MenuRow(entry, [overlay, action = entry.action] {
      if (*overlay) (*overlay)->close();
      if (action) action();
    }));
  }
  *overlay = openMenu(from, globalPosition, std::move(surface), std::move(name));
  return *overlay;
}

routing::Overlay* showPopup(QWidget& from, QPoint globalPosition, std::unique_ptr<QWidget> content, std::string name) {
  auto [surface, column] = menuSurface();
  column->addWidget(content.release());
  return openMenu(from, globalPosition, std::move(surface), std::move(name));
}

// Takes the target's whole rectangle as a child of it. The filter keeps that rectangle up to date,
// show and raise put the overlay above the children already there, and the focus keeps keys from
// reaching the target's controls.
CoveringOverlay::CoveringOverlay(QWidget& target, const QString& text) : QWidget(&target), _target(target) {
  setObjectName(QStringLiteral("CoveringOverlay"));
  auto* column = new QVBoxLayout(this);
  column->addStretch(1);
  // Spinner takes a pointer to a Theme member, so its colour is read from the current theme
  // whenever it paints.
  auto* spinner = new Spinner(40, &Theme::white);
  column->addWidget(spinner, 0, Qt::AlignHCenter);
  if (!text.isEmpty()) {
    auto* label = new ThemedLabel(text, textFont(TextStyle::subtitle, true));
    label->setFixedColor(Theme::current().white);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    column->addSpacing(12);
    column->addWidget(label);
  }
  column->addStretch(1);
  target.installEventFilter(this);
  setGeometry(target.rect());
  setFocusPolicy(Qt::StrongFocus);
  show();
  raise();
  setFocus();
}

bool CoveringOverlay::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &_target && event->type() == QEvent::Resize) setGeometry(_target.rect());
  // A child added to the target later would be stacked above the overlay, so the overlay raises
  // itself again.
  if (watched == &_target && event->type() == QEvent::ChildAdded) raise();
  // Returns false so the target still handles its own resize and child events.
  return false;
}

void CoveringOverlay::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Theme::current().scrim);
}

// Accepting the press keeps it from passing on to the target beneath.
void CoveringOverlay::mousePressEvent(QMouseEvent* event) { event->accept(); }

DropDown::DropDown(QStringList entries, QString placeholder, QWidget* parent)
    : QWidget(parent), _entries(std::move(entries)), _placeholder(std::move(placeholder)) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_Hover);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void DropDown::setCurrentIndex(int index) {
  // Any index outside the list counts as none. Example: 5 with three entries gives -1, and the
  // placeholder is shown.
  _current = (index >= 0 && index < _entries.size()) ? index : -1;
  update();
}

QString DropDown::currentText() const { return _current >= 0 ? _entries[_current] : QString(); }

QSize DropDown::sizeHint() const {
  const QFontMetrics metrics(textFont(TextStyle::body));
  int widest = metrics.horizontalAdvance(_placeholder);
  for (const QString& entry : _entries) widest = std::max(widest, metrics.horizontalAdvance(entry));
  // The extra width matches paintEvent: 12 before the text, then 8, the 24-pixel arrow and 8 more.
  // Example: a widest entry of 100 gives a width of 152 and a height of 40.
  return {widest + 12 + 8 + 24 + 8, 40};
}

routing::Overlay* DropDown::open() {
  std::vector<MenuEntry> entries;
  for (int index = 0; index < _entries.size(); ++index) {
    // The guard stops a choice made after this drop-down was deleted from touching it. The current
    // index is set before _onChosen runs, so the callback already sees the new choice.
    entries.push_back({_entries[index], [this, guard = QPointer<DropDown>(this), index] {
                         if (!guard) return;
                         setCurrentIndex(index);
                         if (_onChosen) _onChosen(index);
                       },
                       std::nullopt, index == _current});
  }
  routing::Overlay* menu =
      showPopupMenu(*this, mapToGlobal(QPoint(0, height() + 4)), std::move(entries), "drop-down");
  // Adding the two side shadow margins lets the menu's inner area be at least as wide as the
  // drop-down's box.
  menu->content()->setMinimumWidth(width() + 2 * kMenuShadow);
  return menu;
}

void DropDown::mouseReleaseEvent(QMouseEvent* event) {
  // Opens only for a left-button release that ends inside the box.
  if (rect().contains(event->position().toPoint()) && event->button() == Qt::LeftButton) open();
}

void DropDown::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Down) {
    open();
    return;
  }
  QWidget::keyPressEvent(event);
}

void DropDown::enterEvent(QEnterEvent* event) {
  _hovered = true;
  update();
  QWidget::enterEvent(event);
}

void DropDown::leaveEvent(QEvent* event) {
  _hovered = false;
  update();
  QWidget::leaveEvent(event);
}

void DropDown::paintEvent(QPaintEvent*) {
  const Theme& theme = Theme::current();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The half-pixel inset keeps a one-pixel border from being cut at the widget's edges.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.setPen(QPen(hasFocus() ? theme.primary : theme.outline, hasFocus() ? 1.5 : 1));
  painter.setBrush(_hovered ? theme.hover : QColor(Qt::transparent));
  painter.drawRoundedRect(box, 8, 8);
  painter.setFont(textFont(TextStyle::body));
  painter.setPen(_current >= 0 ? theme.onSurface : theme.secondaryText);
  // The text runs from 12 up to 32 pixels short of the right edge; the arrow takes the 24 pixels
  // from width() - 32.
  const QRect textBox(12, 0, width() - 12 - 32, height());
  painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter,
                   painter.fontMetrics().elidedText(_current >= 0 ? currentText() : _placeholder, Qt::ElideRight,
                                                    textBox.width()));
  painter.setFont(iconFont(24));
  painter.setPen(theme.secondaryText);
  painter.drawText(QRect(width() - 32, 0, 24, height()), Qt::AlignCenter, iconGlyph(Icon::dropDown));
}

}  // namespace zovra::app
