/*
 * Takes the items out of a layout one at a time, recursing into nested layouts, and hides each
 * widget at once while leaving its deletion to the event loop.
 */
#include "app/widgets/clear_layout.h"

#include <QLayout>
#include <QWidget>

namespace zovra::app {

void clearLayout(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* widget = item->widget()) {
      widget->hide();
      widget->deleteLater();
    }
    if (QLayout* inner = item->layout()) clearLayout(inner);
    delete item;
  }
}

}  // namespace zovra::app
