/*
 * Captures all screens as one JPEG. captureScreen reads the screen list on the next turn and
 * returns nothing when there are no screens. Otherwise it grabs each screen, composes them by
 * their desktop geometry and encodes the result. An unreadable screen or a failed encoding throws
 * ScreenCaptureError.
 */
#include "plugins/screen_capture/linux/qt_screen_capture.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

#include "async/loop.h"

namespace zovra::plugins {
namespace {

constexpr int kJpegQuality = 85;

QPixmap grab(QScreen& screen) {
  QPixmap picture = screen.grabWindow(0);
  if (picture.isNull()) {
    throw ScreenCaptureError("The screen \"" + screen.name().toStdString() + "\" could not be read.");
  }
  return picture;
}

// Screens side by side become one picture laid out as the desktop is, at the primary
// screen's pixel density.
QImage grabDesktop(const QList<QScreen*>& screens) {
  // A single screen skips composition and keeps its own pixel density.
  if (screens.size() == 1) return grab(*screens.front()).toImage();
  QRect desktop;
  for (QScreen* screen : screens) desktop |= screen->geometry();
  const qreal scale = QGuiApplication::primaryScreen()->devicePixelRatio();
  // The canvas is the union of the screen rectangles scaled by the primary screen's ratio: two
  // 1920×1080 screens side by side at ratio 2 give 7680×2160.
  QImage picture((QSizeF(desktop.size()) * scale).toSize(), QImage::Format_RGB32);
  // Parts of the union that no screen covers stay black.
  picture.fill(Qt::black);
  QPainter painter(&picture);
  for (QScreen* screen : screens) {
    const QRect area = screen->geometry().translated(-desktop.topLeft());
    // An empty source rectangle draws the whole pixmap, scaled into its place.
    painter.drawPixmap(QRectF(QPointF(area.topLeft()) * scale, QSizeF(area.size()) * scale), grab(*screen),
                       QRectF());
  }
  return picture;
}

QByteArray encodeJpeg(const QImage& picture) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!picture.convertToFormat(QImage::Format_RGB32).save(&buffer, "JPG", kJpegQuality)) {
    throw ScreenCaptureError("The screenshot could not be encoded as JPEG; is Qt's JPEG image plugin installed?");
  }
  return bytes;
}

}  // namespace

QCoro::Task<std::optional<QByteArray>> QtScreenCapture::captureScreen() {
  co_await async::nextTurn();
  const QList<QScreen*> screens = QGuiApplication::screens();
  if (screens.isEmpty()) co_return std::nullopt;
  co_return encodeJpeg(grabDesktop(screens));
}

}  // namespace zovra::plugins
