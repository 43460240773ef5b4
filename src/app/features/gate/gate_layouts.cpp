/*
 * Builds the parts the gate screens share: a SizeSwitch that fills a screen and chooses between a
 * full and a compact layout by window height, and the compact line itself. The line is a drag area
 * holding the content, with an optional drag handle at the right. compactGatePage sets that line
 * on the surface backdrop and starts the restore of the large window from the chosen gesture.
 */
#include "app/features/gate/gate_layouts.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/services/platform_plugins.h"
#include "app/widgets/card.h"
#include "app/widgets/gestures.h"
#include "app/widgets/icons.h"
#include "app/widgets/labels.h"
#include "app/window/restore_large_window.h"
#include "async/detached.h"

namespace zovra::app {

SizeSwitch* gateLayouts(QWidget& screen, SizeSwitch::Builder full, SizeSwitch::Builder compact) {
  auto* layout = new QVBoxLayout(&screen);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* layouts =
      new SizeSwitch(SizeSwitch::Measure::windowHeight, SizeSwitch::kCompactBelow, std::move(full), std::move(compact));
  layout->addWidget(layouts);
  return layouts;
}

std::unique_ptr<DragArea> compactGateLine(std::shared_ptr<plugins::WindowControlPlugin> window, QWidget* content,
                                          std::optional<QString> handleTooltip) {
  auto area = std::make_unique<DragArea>(std::move(window));
  area->setObjectName(QStringLiteral("CompactGateLine"));
  auto* line = new QHBoxLayout(area.get());
  // With a handle the right margin shrinks to 4, since the handle supplies its own room.
  line->setContentsMargins(12, 6, handleTooltip ? 4 : 12, 6);
  line->setSpacing(8);
  line->addWidget(content, 1);
  if (handleTooltip) {
    auto* handle = new IconView(Icon::dragHandle, 24, &Theme::secondaryText);
    handle->setObjectName(QStringLiteral("DragHandle"));
    handle->setCursor(Qt::SizeAllCursor);
    // The tooltip appears only after the pointer has rested on the handle for the delay.
    DelayedTooltip::attach(*handle, *handleTooltip, kDragHandleTooltipDelay);
    line->addWidget(handle, 0, Qt::AlignVCenter);
  }
  return area;
}

std::unique_ptr<QWidget> compactGatePage(const std::shared_ptr<state::Container>& container, QWidget* content,
                                         const QString& handleTooltip, RestoreGesture gesture) {
  auto window = container->read(windowControlProvider);
  auto displays = container->read(displayInfoProvider);
  auto area = compactGateLine(window, content, handleTooltip);
  const auto restore = [window, displays] { async::startDetached(restoreLargeWindow(window, displays)); };
  // tap sets only the single tap, doubleTap only the double tap, and tapOrDoubleTap sets both.
  // Each runs the same detached restore.
  if (gesture != RestoreGesture::doubleTap) area->setOnTap(restore);
  if (gesture != RestoreGesture::tap) area->setOnDoubleTap(restore);
  auto page = std::make_unique<Backdrop>(&Theme::surface);
  auto* fill = new QVBoxLayout(page.get());
  fill->setContentsMargins(0, 0, 0, 0);
  // The area leaves the unique pointer here because the page's layout now parents it.
  fill->addWidget(area.release());
  return page;
}

QWidget* compactGateText(const QString& text) {
  auto* label = new ElidedLabel(text, textFont(TextStyle::subtitle, true));
  label->setAlignment(Qt::AlignCenter);
  return label;
}

}  // namespace zovra::app
