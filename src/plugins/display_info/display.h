#pragma once

#include <optional>

#include <QRectF>
#include <QSizeF>
#include <QString>

namespace zovra::plugins {

// One display, in the logical pixels in which window bounds are set.
struct Display {
  QString name;
  QRectF bounds;                       // origin and size of the whole display
  std::optional<QRectF> visibleArea;   // the part not taken by panels and docks, when known
  double scaleFactor = 1.0;

  QSizeF size() const { return bounds.size(); }
  bool operator==(const Display&) const = default;
};

}  // namespace zovra::plugins
