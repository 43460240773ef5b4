/*
 * Puts popups on a transparent child widget of a host, with one full-size Overlay per popup that
 * holds the content and takes the clicks on the barrier around it. OverlayLayer::of finds or
 * installs the layer. Its open method creates an overlay, places, shows and focuses it, and, when
 * a navigator is set, pushes a dialog route whose pop closes the overlay. The layer watches its
 * host so it follows resizes and stays above newly added children. Overlay::close hides the
 * overlay and tells the layer, which drops it and refocuses the topmost one. It then leaves the
 * route, runs the close callback and defers deletion.
 */
#include "routing/overlay_layer.h"

#include <algorithm>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "routing/navigator.h"

namespace zovra::routing {
namespace {

// The object name by which layerOf recognises a layer among a host's children; the layer
// constructor sets it on each new layer.
constexpr const char* kLayerName = "OverlayLayer";

OverlayLayer* layerOf(QWidget& host) {
  // Only direct children count, so a layer installed on a nested widget is not taken as the host's
  // own.
  return host.findChild<OverlayLayer*>(QLatin1String(kLayerName), Qt::FindDirectChildrenOnly);
}

}  // namespace

// The content leaves its unique_ptr and is parented to the overlay, so Qt deletes it with the
// overlay; the event filter catches its layout requests.
Overlay::Overlay(OverlayLayer& layer, std::unique_ptr<QWidget> content, OverlayOptions options)
    : QWidget(&layer), _layer(layer), _content(content.release()), _options(options) {
  setObjectName(QStringLiteral("Overlay"));
  _content->setParent(this);
  _content->installEventFilter(this);
  setFocusPolicy(Qt::StrongFocus);
  place();
}

void Overlay::place() {
  setGeometry(_layer.rect());
  // The margin bounds the `centred` and `at` placements only; `fill` below ignores it.
  const QRect room = rect().marginsRemoved(QMargins(_options.margin, _options.margin, _options.margin, _options.margin));
  if (_options.placement == OverlayOptions::Placement::fill) {
    _content->setGeometry(rect());
    return;
  }
  // The size hint, raised to the content's minimums and then lowered to its maximum size.
  QSize size = _content->sizeHint()
                   .expandedTo(_content->minimumSizeHint())
                   .expandedTo(_content->minimumSize())
                   .boundedTo(_content->maximumSize());
  // Wrapping content gets the height it needs at the width it will actually have, which is at most
  // the room's width.
  if (_content->hasHeightForWidth()) size.setHeight(_content->heightForWidth(std::min(size.width(), room.width())));
  // Clamping to the room can make the content smaller than its minimum.
  size = size.boundedTo(room.size());
  QPoint topLeft;
  if (_options.placement == OverlayOptions::Placement::centred) {
    topLeft = room.center() - QPoint(size.width() / 2, size.height() / 2);
  } else {
    // For example, an 800-wide layer with margin 16 gives room.left() 16 and right() 783; a
    // 200-wide content can start at most at 784 - 200 = 584, so a position x of 700 becomes 584.
    // std::max keeps the upper bound at least the lower one when the content is as wide as the
    // room.
    topLeft.setX(std::clamp(_options.position.x(), room.left(), std::max(room.left(), room.right() + 1 - size.width())));
    topLeft.setY(std::clamp(_options.position.y(), room.top(), std::max(room.top(), room.bottom() + 1 - size.height())));
  }
  _content->setGeometry(QRect(topLeft, size));
}

bool Overlay::eventFilter(QObject* watched, QEvent* event) {
  // The content grew or shrank (a dialog's page changed): place it again.
  if (watched == _content && event->type() == QEvent::LayoutRequest) place();
  // Returning false lets the content still handle its own layout request.
  return false;
}

void Overlay::close() {
  // Escape, an outside click and the navigator's pop can all reach close; only the first one acts.
  if (_closed) return;
  _closed = true;
  hide();
  // The layer forgets the overlay before the callbacks run, so overlays() no longer lists it
  // inside them.
  _layer.closed(this);
  // Moved out of the member first, so each callback runs at most once even if it leads back here.
  if (auto leaveRoute = std::move(_leaveRoute)) leaveRoute();
  if (auto onClosed = std::move(_onClosed)) onClosed();
  // Deferred, because close is often called from this overlay's own event handlers.
  deleteLater();
}

void Overlay::paintEvent(QPaintEvent*) {
  // A transparent barrier is not painted, but the overlay still takes the clicks.
  if (_options.barrier.alpha() == 0) return;
  QPainter painter(this);
  painter.fillRect(rect(), _options.barrier);
}

// Presses on the barrier stop here: nothing below reacts while the overlay is open.
void Overlay::mousePressEvent(QMouseEvent* event) {
  event->accept();
  // The content is a child of the overlay, so its geometry and the event position share
  // coordinates; a press inside the content does not close.
  if (_options.dismissible && !_content->geometry().contains(event->position().toPoint())) close();
}

// Releases and double clicks are accepted too, so none of them reaches the widgets below.
void Overlay::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }

void Overlay::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }

void Overlay::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && _options.dismissible) {
    close();
    return;
  }
  // Other keys get the default handling.
  QWidget::keyPressEvent(event);
}

OverlayLayer* OverlayLayer::install(QWidget& host) {
  // A second install on the same host returns the layer it already has.
  if (OverlayLayer* existing = layerOf(host)) return existing;
  // Parented to the host, so Qt deletes it with the host.
  return new OverlayLayer(host);
}

OverlayLayer* OverlayLayer::of(QWidget& widget) {
  // Walks up from the widget itself; the nearest ancestor with a layer wins, and the walk stops at
  // the first window, installing a layer there.
  for (QWidget* ancestor = &widget; ancestor; ancestor = ancestor->parentWidget()) {
    if (OverlayLayer* layer = layerOf(*ancestor)) return layer;
    if (ancestor->isWindow()) return install(*ancestor);
  }
  return install(*widget.window());
}

OverlayLayer::OverlayLayer(QWidget& host) : QWidget(&host), _host(host) {
  setObjectName(QLatin1String(kLayerName));
  // No background is painted, so the host stays visible wherever no overlay is drawn.
  setAttribute(Qt::WA_NoSystemBackground);
  host.installEventFilter(this);
  // Hidden until the first open, so while nothing is open it takes no clicks.
  hide();
}

bool OverlayLayer::eventFilter(QObject* watched, QEvent* event) {
  if (watched != &_host) return false;
  if (event->type() == QEvent::Resize) {
    follow();
  } else if (event->type() == QEvent::ChildAdded && isVisible()) {
    // A page built while a popup is open must not cover it.
    raise();
  }
  return false;
}

void OverlayLayer::follow() {
  setGeometry(_host.rect());
  // An entry is null once its overlay has been deleted.
  for (const auto& overlay : _open) {
    if (overlay) overlay->place();
  }
}

Overlay* OverlayLayer::open(std::unique_ptr<QWidget> content, OverlayOptions options, std::string name) {
  auto* overlay = new Overlay(*this, std::move(content), options);
  // Kept as a QPointer, so an overlay deleted elsewhere reads as null instead of dangling.
  _open.emplace_back(overlay);
  // place sizes the overlay from the layer's rect, so the layer matches the host first.
  setGeometry(_host.rect());
  overlay->place();
  show();
  // The layer goes above the host's page widgets, and the new overlay goes above the overlays
  // already open.
  raise();
  overlay->show();
  overlay->raise();
  overlay->setFocus();
  if (auto navigator = _navigator.lock()) {
    // The navigator calls this when it pops the route; the guard skips an overlay that is already
    // deleted.
    const auto id = navigator->pushDialog(std::move(name), [guard = QPointer<Overlay>(overlay)] {
      if (guard) guard->close();
    });
    // Closed from inside (an outside click, a choice): the route leaves the stack, not closed again.
    overlay->_leaveRoute = [weak = std::weak_ptr<Navigator>(navigator), id] {
      if (auto living = weak.lock()) living->routeClosed(id);
    };
  }
  return overlay;
}

std::vector<Overlay*> OverlayLayer::overlays() const {
  std::vector<Overlay*> open;
  for (const auto& overlay : _open) {
    if (overlay && !overlay->isClosed()) open.push_back(overlay.data());
  }
  return open;
}

void OverlayLayer::closed(Overlay* overlay) {
  // Drops this overlay together with any entries whose overlays were deleted.
  std::erase_if(_open, [overlay](const QPointer<Overlay>& entry) { return !entry || entry == overlay; });
  if (_open.empty()) {
    hide();
  } else if (_open.back()) {
    // Focus returns to the overlay that is now topmost.
    _open.back()->setFocus();
  }
}

}  // namespace zovra::routing
