#include "app/features/gate/gate_layouts.h"

#include <QHBoxLayout>

#include "app/widgets/gestures.h"
#include "app/widgets/icons.h"
#include "app/widgets/labels.h"

namespace zovra::app {

std::unique_ptr<DragArea> compactGateLine(std::shared_ptr<plugins::WindowControlPlugin> window, QWidget* content,
                                          std::optional<QString> handleTooltip) {
  auto area = std::make_unique<DragArea>(std::move(window));
  area->setObjectName(QStringLiteral("CompactGateLine"));
  auto* line = new QHBoxLayout(area.get());
  line->setContentsMargins(12, 6, handleTooltip ? 4 : 12, 6);
  line->setSpacing(8);
  line->addWidget(content, 1);
  if (handleTooltip) {
    auto* handle = new IconView(Icon::dragHandle, 24, &Theme::secondaryText);
    handle->setObjectName(QStringLiteral("DragHandle"));
    handle->setCursor(Qt::SizeAllCursor);
    DelayedTooltip::attach(*handle, *handleTooltip, kDragHandleTooltipDelay);
    line->addWidget(handle, 0, Qt::AlignVCenter);
  }
  return area;
}

QWidget* compactGateText(const QString& text) {
  auto* label = new ElidedLabel(text, textFont(TextStyle::subtitle, true));
  label->setAlignment(Qt::AlignCenter);
  return label;
}

}  // namespace zovra::app
