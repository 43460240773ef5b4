/*
 * Shows a task's screenshots as thumbnails and enlarges one in a pannable, zoomable viewer that
 * opens as an overlay dialog. ScreenshotThumbnail decodes its bytes once and sizes itself from the
 * picture's aspect ratio. On a left click it passes the decoded image to ScreenshotViewer::open,
 * which puts a ZoomableImage and a close button into an overlay. ZoomableImage stores a zoom
 * relative to the fit-to-view scale and an offset of the picture's centre, and imageRect derives
 * the drawn rectangle from both. Each wheel, drag and resize goes through keepInView before the
 * repaint.
 */
#include "app/features/ai_tasks/screenshot_viewer.h"

#include <algorithm>
#include <cmath>

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include "app/widgets/icon_button.h"
#include "app/widgets/icons.h"
#include "app/widgets/theme.h"
#include "routing/dialog_route.h"

namespace zovra::app {
namespace {

// Used for both the rounded background fill and the clip, so the picture's corners match the
// background.
constexpr qreal kCornerRadius = 8;
// A picture narrower than this, or wider, is shown at this width: a sliver or a panorama
// would make the strip unusable.
constexpr double kWidestAspect = 3.0;
constexpr double kNarrowestAspect = 0.5;

}  // namespace

// The placeholder is 4:3 at the given height, e.g. height 236 gives 236 * 4 / 3 = 314 pixels wide;
// it keeps the default cursor so it does not look clickable.
ScreenshotThumbnail::ScreenshotThumbnail(const QByteArray& bytes, int height, QWidget* parent)
    : QWidget(parent), _image(QImage::fromData(bytes)) {
  setObjectName(QStringLiteral("Screenshot"));
  if (_image.isNull()) {
    setFixedSize(height * 4 / 3, height);
    setToolTip(QStringLiteral("This picture cannot be shown."));
    return;
  }
  // E.g. 1920x1080 gives 1.78 and, at height 236, a width of 420; 400x2000 gives 0.2, clamped to
  // 0.5, so 118 wide.
  const double aspect =
      std::clamp(static_cast<double>(_image.width()) / _image.height(), kNarrowestAspect, kWidestAspect);
  setFixedSize(static_cast<int>(std::lround(height * aspect)), height);
  setCursor(Qt::PointingHandCursor);
  setToolTip(QStringLiteral("Click to enlarge"));
}

void ScreenshotThumbnail::paintEvent(QPaintEvent*) {
  const Theme& theme = Theme::current();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
  painter.fillPath(shape, theme.surfaceVariant);
  if (_image.isNull()) {
    painter.setPen(QPen(theme.outline, 1));
    painter.drawPath(shape);
    painter.setFont(iconFont(40));
    painter.setPen(theme.secondaryText);
    painter.drawText(QRect(0, height() / 2 - 44, width(), 44), Qt::AlignCenter, iconGlyph(Icon::brokenImage));
    painter.setFont(textFont(TextStyle::caption));
    painter.drawText(QRect(8, height() / 2 + 4, width() - 16, 40), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                     QStringLiteral("Picture cannot be shown"));
    return;
  }
  const qreal ratio = devicePixelRatioF();
  // Rebuilt when the widget's size or the screen's pixel ratio changes, and scaled in physical
  // pixels so it stays sharp on high-density screens; with KeepAspectRatio a clamped picture fits
  // inside, leaving bands of surfaceVariant that the centring below splits evenly.
  if (_scaled.isNull() || _scaled.size() != size() * ratio) {
    // Scaled once: a screenshot is far larger than its thumbnail.
    const QImage fitted = _image.scaled(size() * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    _scaled = QPixmap::fromImage(fitted);
    _scaled.setDevicePixelRatio(ratio);
  }
  // Clipping to the rounded shape rounds the picture's own corners.
  painter.setClipPath(shape);
  const QSizeF shown = _scaled.deviceIndependentSize();
  painter.drawPixmap(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), _scaled);
}

void ScreenshotThumbnail::mouseReleaseEvent(QMouseEvent* event) {
  // Opens only if the button is released inside the thumbnail, so dragging off it cancels;
  // placeholders and other buttons fall through to QWidget.
  if (event->button() == Qt::LeftButton && !_image.isNull() && rect().contains(event->position().toPoint())) {
    ScreenshotViewer::open(*this, _image);
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

ZoomableImage::ZoomableImage(QImage image, QWidget* parent) : QWidget(parent), _image(std::move(image)) {
  setObjectName(QStringLiteral("ZoomableImage"));
  setCursor(Qt::OpenHandCursor);
}

double ZoomableImage::fitScale() const {
  // Before the first layout the widget may have no size; 1.0 then means the picture's natural
  // size.
  if (_image.isNull() || width() <= 0 || height() <= 0) return 1.0;
  // E.g. 1920x1080 in an 800x600 view: min(0.417, 0.556) = 0.417, so it is drawn 800x450.
  return std::min(static_cast<double>(width()) / _image.width(), static_cast<double>(height()) / _image.height());
}

QRectF ZoomableImage::imageRect() const {
  const double scale = fitScale() * _zoom;
  const QSizeF shown(_image.width() * scale, _image.height() * scale);
  // The offset is in widget pixels and does not scale with zoom.
  const QPointF centre = QPointF(width() / 2.0, height() / 2.0) + _offset;
  return {centre - QPointF(shown.width() / 2, shown.height() / 2), shown};
}

// A picture larger than the view cannot be pulled away from its edges; a smaller one stays
// in the middle.
void ZoomableImage::keepInView() {
  const QSizeF shown = imageRect().size();
  // The room is half the overflow: a picture shown 1600 wide in an 800-wide view may move 400
  // either way; one narrower than the view gets 0 room and is pinned to the centre.
  const double roomX = std::max(0.0, (shown.width() - width()) / 2);
  const double roomY = std::max(0.0, (shown.height() - height()) / 2);
  _offset.setX(std::clamp(_offset.x(), -roomX, roomX));
  _offset.setY(std::clamp(_offset.y(), -roomY, roomY));
}

void ZoomableImage::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(imageRect(), _image);
}

void ZoomableImage::wheelEvent(QWheelEvent* event) {
  // One wheel notch is 120 units, giving 1.0015^120 ≈ 1.197, about 20% per notch; scrolling the
  // other way gives the inverse, and a purely horizontal wheel gives 1.
  const double factor = std::pow(1.0015, event->angleDelta().y());
  const double zoom = std::clamp(_zoom * factor, kMinimumZoom, kMaximumZoom);
  // The point under the pointer stays under it.
  const QPointF fromCentre = event->position() - QPointF(width() / 2.0, height() / 2.0);
  // The vector from the picture's centre to the pointer scales by the zoom ratio; at a zoom limit
  // the ratio is 1 and the offset stays put, though keepInView may still shift it.
  _offset = fromCentre - (fromCentre - _offset) * (zoom / _zoom);
  _zoom = zoom;
  keepInView();
  update();
  event->accept();
}

void ZoomableImage::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  _dragging = true;
  _dragFrom = event->position();
  setCursor(Qt::ClosedHandCursor);
}

void ZoomableImage::mouseMoveEvent(QMouseEvent* event) {
  if (!_dragging) return QWidget::mouseMoveEvent(event);
  // Only the step since the last move is added, and it is clamped each time, so dragging past an
  // edge is lost rather than stored up.
  _offset += event->position() - _dragFrom;
  _dragFrom = event->position();
  keepInView();
  update();
}

void ZoomableImage::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  _dragging = false;
  setCursor(Qt::OpenHandCursor);
}

void ZoomableImage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A resize changes fitScale and with it the shown size and the room, so the offset is clamped
  // again.
  keepInView();
}

ScreenshotViewer::ScreenshotViewer(QImage image, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ScreenshotViewer"));
  _picture = new ZoomableImage(std::move(image), this);
  auto* close = new IconButton(Icon::close, QStringLiteral("Close"), 40, &Theme::white, this);
  close->setObjectName(QStringLiteral("CloseViewer"));
  close->setFilled(&Theme::scrim);
  // QPointer becomes null once the overlay is destroyed, and it stays null until open sets it; a
  // click then does nothing.
  connect(close, &IconButton::clicked, this, [this] {
    if (_overlay) _overlay->close();
  });
  _close = close;
}

routing::Overlay* ScreenshotViewer::open(QWidget& from, QImage image) {
  // The unique_ptr is moved into showDialog, so the raw pointer is kept to set _overlay after the
  // dialog is shown.
  auto viewer = std::make_unique<ScreenshotViewer>(std::move(image));
  ScreenshotViewer* shown = viewer.get();
  routing::OverlayOptions options;
  options.margin = kWindowMargin;
  options.barrier = Theme::current().scrim;
  routing::Overlay* overlay = routing::showDialog(from, std::move(viewer), "screenshotViewer", options);
  shown->_overlay = overlay;
  return overlay;
}

void ScreenshotViewer::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The picture fills the whole viewer; the close button sits 8 pixels from the top right and is
  // raised so it stays above the picture.
  _picture->setGeometry(rect());
  _close->move(width() - _close->width() - 8, 8);
  _close->raise();
}

}  // namespace zovra::app
