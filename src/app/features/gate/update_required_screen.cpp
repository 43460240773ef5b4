/*
 * Builds a screen that says only "Update required!" on a backdrop filled by a drag area. A double
 * tap restores the large window at its minimum size. leaveTop asks the window to stop staying on
 * top, both when the screen is built and each time it is shown.
 */
#include "app/features/gate/update_required_screen.h"

#include <QVBoxLayout>

#include "app/widgets/card.h"
#include "app/widgets/drag_area.h"
#include "app/widgets/labels.h"
#include "app/window/restore_large_window.h"
#include "async/detached.h"

namespace zovra::app {

UpdateRequiredScreen::UpdateRequiredScreen(std::shared_ptr<plugins::WindowControlPlugin> window,
                                           std::shared_ptr<plugins::DisplayInfoPlugin> displays, QWidget* parent)
    : QWidget(parent), _window(window) {
  setObjectName(QStringLiteral("UpdateRequiredScreen"));
  auto* fill = new QVBoxLayout(this);
  fill->setContentsMargins(0, 0, 0, 0);
  auto* background = new Backdrop;
  fill->addWidget(background);
  auto* backgroundFill = new QVBoxLayout(background);
  backgroundFill->setContentsMargins(0, 0, 0, 0);
  auto* area = new DragArea(window);
  area->setObjectName(QStringLiteral("UpdateRequiredArea"));
  backgroundFill->addWidget(area);
  auto* column = new QVBoxLayout(area);
  auto* text = new ThemedLabel(QStringLiteral("Update required!"), textFont(24, true));
  text->setAlignment(Qt::AlignCenter);
  column->addWidget(text);
  area->setOnDoubleTap([window, displays] {
    // Passing kLargeWindowMinimumSize makes the restored window exactly the minimum size.
    async::startDetached(restoreLargeWindow(window, displays, kLargeWindowMinimumSize));
  });
  leaveTop();
}

void UpdateRequiredScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The request is repeated on each show because the window may have been set on top again since
  // the screen was built.
  leaveTop();
}

// The request is started detached; nothing waits for its result.
void UpdateRequiredScreen::leaveTop() { async::startDetached(_window->setAlwaysOnTop(false)); }

}  // namespace zovra::app
