#pragma once

#include <string>
#include <vector>

#include <QAbstractScrollArea>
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
// seen. A scroll area's content may reach beyond its viewport only in a direction it scrolls.
inline std::vector<std::string> clippedWidgets(const QWidget& root) {
  std::vector<std::string> clipped;
  for (const QWidget* widget : root.findChildren<QWidget*>()) {
    if (!widget->isVisibleTo(&root) || widget->isWindow() || widget->size().isEmpty()) continue;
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

// The shown texts below `root` cut with "…" that give no tooltip with their whole text.
inline std::vector<std::string> elisionsWithoutTooltip(const QWidget& root) {
  std::vector<std::string> missing;
  auto check = [&](const QWidget& widget, const QString& whole, const QString& shown) {
    if (widget.isVisibleTo(&root) && shown != whole && widget.toolTip() != whole) {
      missing.push_back(describe(widget) + " shows \"" + shown.toStdString() + "\" of \"" + whole.toStdString() + "\"");
    }
  };
  for (const ElidedLabel* label : root.findChildren<ElidedLabel*>()) check(*label, label->text(), label->shownText());
  for (const Button* button : root.findChildren<Button*>()) check(*button, button->text(), button->shownText());
  return missing;
}

}  // namespace zovra::app
