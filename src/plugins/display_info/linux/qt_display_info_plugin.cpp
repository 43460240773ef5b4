#include "plugins/display_info/linux/qt_display_info_plugin.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include "async/loop.h"
#include "plugins/display_info/display_info_error.h"

namespace zovra::plugins {
namespace {

Display describe(const QScreen& screen) {
  Display display;
  display.name = screen.name();
  display.bounds = QRectF(screen.geometry());
  if (const QRect available = screen.availableGeometry(); !available.isEmpty()) display.visibleArea = QRectF(available);
  display.scaleFactor = screen.devicePixelRatio();
  return display;
}

// Half-open, so that the edge two displays share belongs to one of them only.
bool holds(const QRectF& area, QPointF point) {
  return point.x() >= area.left() && point.x() < area.left() + area.width() && point.y() >= area.top() &&
         point.y() < area.top() + area.height();
}

}  // namespace

// The answers are read after the turn, so they are current when the call completes; nothing
// of the plugin is touched then.
QCoro::Task<Display> QtDisplayInfoPlugin::primaryDisplay() {
  co_await async::nextTurn();
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) throw DisplayInfoError("No display is connected; display information needs one.");
  co_return describe(*screen);
}

QCoro::Task<std::optional<Display>> QtDisplayInfoPlugin::displayContaining(QPointF point) {
  co_await async::nextTurn();
  for (const QScreen* screen : QGuiApplication::screens()) {
    if (holds(QRectF(screen->geometry()), point)) co_return describe(*screen);
  }
  co_return std::nullopt;
}

QCoro::Task<QPointF> QtDisplayInfoPlugin::cursorScreenPoint() {
  co_await async::nextTurn();
  co_return QPointF(QCursor::pos());
}

}  // namespace zovra::plugins
