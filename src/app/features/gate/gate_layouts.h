#pragma once

#include <memory>
#include <optional>

#include <QString>
#include <QWidget>

#include "app/widgets/drag_area.h"
#include "plugins/window_control/window_control_plugin.h"

namespace zovra::app {

// What the gate screens (sign-in, pending approval, onboarding, no connection) share.

// The tooltip delay of the drag handle in the compact layouts.
inline constexpr std::chrono::milliseconds kDragHandleTooltipDelay{1500};

// The compact layout: one line of `content` across the whole window, which is a drag area,
// and at its right end the drag handle with `handleTooltip` when one is given. The caller
// sets the area's taps.
std::unique_ptr<DragArea> compactGateLine(std::shared_ptr<plugins::WindowControlPlugin> window, QWidget* content,
                                          std::optional<QString> handleTooltip);

// A one-line text for a compact layout, centred.
QWidget* compactGateText(const QString& text);

}  // namespace zovra::app
