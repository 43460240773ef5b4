#pragma once

#include <string>
#include <vector>

#include <QAbstractScrollArea>
#include <QLabel>
#include <QWidget>

#include "app/widgets/button.h"
#include "app/widgets/labels.h"

// What a physician sees as broken on a screen at the size the window really has: a part of it
// cut off by the box it stands in, and a text cut with "…" whose whole can be read nowhere.
namespace zovra::app {

inline std::string describe(const QWidget& widget) {
  const QRect place = widget.geometry();
  const std::string name = widget.objectName().isEmpty() ? "" : " '" + widget.objectName().toStdString() + "'";
  return std::string(widget.metaObject()->className()) + name + " at " + std::to_string(place.x()) + "," +
         std::to_string(place.y()) + " " + std::to_string(place.width()) + "x" + std::to_string(place.height());
}

// The scroll area whose viewport `widget` is, if it is one.
inline const QAbstractScrollArea* scrollAreaOfViewport(const QWidget& widget) {
  const auto* area = qobject_cast<const QAbstractScrollArea*>(widget.parentWidget());
  return area && area->viewport() == &widget ? area : nullptr;
}

// The shown widgets below `root` that stand partly outside the part of their parent that can be
// seen, and wrapped texts whose lines do not all fit their label. A scroll area's content may
// reach beyond its viewport only in a direction it scrolls.
inline std::vector<std::string> clippedWidgets(const QWidget& root) {
  std::vector<std::string> clipped;
  for (const QWidget* widget : root.findChildren<QWidget*>()) {
    if (!widget->isVisibleTo(&root) || widget->isWindow() || widget->size().isEmpty()) continue;
    const auto* label = qobject_cast<const QLabel*>(widget);
    if (label && label->wordWrap() && label->heightForWidth(label->width()) > label->height()) {
      clipped.push_back(describe(*widget) + " cuts its text \"" + label->text().left(40).toStdString() + "\"");
    }
    const QWidget* parent = widget->parentWidget();
    if (const QAbstractScrollArea* area = scrollAreaOfViewport(*parent)) {
      const bool cutAcross = area->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff &&
                             (widget->x() < 0 || widget->geometry().right() > parent->width() - 1);
      const bool cutDown = area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff &&
                           (widget->y() < 0 || widget->geometry().bottom() > parent->height() - 1);
      if (cutAcross || cutDown) clipped.push_back(describe(*widget) + " beyond its viewport " + describe(*parent));
      continue;
    }
    if (!parent->rect().contains(widget->geometry())) {
      clipped.push_back(describe(*widget) + " outside " + describe(*parent));
    }
  }
  return clipped;
}

// The tooltip the pointer resting on the middle of `widget` brings up: the first one on the way
// up from the widget the pointer reaches there (one that lets the pointer through is passed by).
inline QString tooltipOver(const QWidget& widget) {
  const QWidget* top = widget.window();
  const QWidget* reached = top->childAt(widget.mapTo(top, widget.rect().center()));
  for (const QWidget* candidate = reached ? reached : top; candidate; candidate = candidate->parentWidget()) {
    if (!candidate->toolTip().isEmpty()) return candidate->toolTip();
    if (candidate->isWindow()) break;
  }
  return {};
}

// The shown texts below `root` cut with "…" whose whole text the pointer resting on them does
// not bring up.
inline std::vector<std::string> elisionsWithoutTooltip(const QWidget& root) {
  std::vector<std::string> missing;
  auto check = [&](const QWidget& widget, const QString& whole, const QString& shown) {
    if (widget.isVisibleTo(&root) && shown != whole && tooltipOver(widget) != whole) {
      missing.push_back(describe(widget) + " shows \"" + shown.toStdString() + "\" of \"" + whole.toStdString() + "\"");
    }
  };
  // The kit's widgets have no meta-object of their own, hence the dynamic casts.
  for (const QWidget* widget : root.findChildren<QWidget*>()) {
    if (const auto* label = dynamic_cast<const ElidedLabel*>(widget)) check(*label, label->text(), label->shownText());
    if (const auto* button = dynamic_cast<const Button*>(widget)) check(*button, button->text(), button->shownText());
  }
  return missing;
}

}  // namespace zovra::app
