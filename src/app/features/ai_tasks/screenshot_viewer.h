#pragma once

#include <QByteArray>
#include <QImage>
#include <QPixmap>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include "routing/overlay_layer.h"

namespace zovra::app {

// One screenshot of a task's details, scaled to `height` with rounded corners; a click opens it
// in the viewer. Bytes that are no picture show a placeholder, which opens nothing.
class ScreenshotThumbnail final : public QWidget {
 public:
  ScreenshotThumbnail(const QByteArray& bytes, int height, QWidget* parent = nullptr);

  bool isPlaceholder() const { return _image.isNull(); }
  const QImage& image() const { return _image; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QImage _image;
  QPixmap _scaled;
};

// A picture that the user pans by dragging and zooms with the wheel (around the pointer),
// from 0.8 to 8 times the size at which it fits the view; it starts fitted and centred.
class ZoomableImage final : public QWidget {
 public:
  static constexpr double kMinimumZoom = 0.8;
  static constexpr double kMaximumZoom = 8.0;

  explicit ZoomableImage(QImage image, QWidget* parent = nullptr);

  // Relative to the fitted size.
  double zoom() const { return _zoom; }
  // Of the picture's centre from the view's centre, in pixels.
  QPointF offset() const { return _offset; }
  // Where the picture is drawn now.
  QRectF imageRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  double fitScale() const;
  void keepInView();

  QImage _image;
  double _zoom = 1.0;
  QPointF _offset;
  bool _dragging = false;
  QPointF _dragFrom;
};

// The full-size viewer above the task's details: the picture, pannable and zoomable, 10 pixels
// from the window's edges on a transparent background, and a round close button at its top
// right that closes the viewer alone.
class ScreenshotViewer final : public QWidget {
 public:
  static constexpr int kWindowMargin = 10;

  explicit ScreenshotViewer(QImage image, QWidget* parent = nullptr);

  static routing::Overlay* open(QWidget& from, QImage image);

  ZoomableImage* picture() const { return _picture; }

  QSize sizeHint() const override { return {1 << 14, 1 << 14}; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  ZoomableImage* _picture;
  QWidget* _close;
  QPointer<routing::Overlay> _overlay;
};

}  // namespace zovra::app
