#pragma once

#include <memory>
#include <optional>

#include <QString>
#include <QWidget>

#include "app/widgets/drag_area.h"
#include "app/widgets/size_switch.h"
#include "plugins/window_control/window_control_plugin.h"
#include "state/container.h"

namespace zovra::app {

// What the gate screens (sign-in, pending approval, onboarding, no connection) share.

// The tooltip delay of the drag handle in the compact layouts.
inline constexpr std::chrono::milliseconds kDragHandleTooltipDelay{1500};

// Fills `screen` with the switch between its full layout and its compact one, which it shows
// below SizeSwitch::kCompactBelow pixels of window height.
SizeSwitch* gateLayouts(QWidget& screen, SizeSwitch::Builder full, SizeSwitch::Builder compact);

// The compact layout: one line of `content` across the whole window, which is a drag area,
// and at its right end the drag handle with `handleTooltip` when one is given. The caller
// sets the area's taps.
std::unique_ptr<DragArea> compactGateLine(std::shared_ptr<plugins::WindowControlPlugin> window, QWidget* content,
                                          std::optional<QString> handleTooltip);

// Which gesture on a compact gate page brings back the large window.
enum class RestoreGesture { tap, doubleTap, tapOrDoubleTap };

// The compact page of the sign-in, pending-approval and onboarding screens: the compact line of
// `content` with the drag handle and `handleTooltip`, on the surface colour; `gesture` on it
// restores the large window.
std::unique_ptr<QWidget> compactGatePage(const std::shared_ptr<state::Container>& container, QWidget* content,
                                         const QString& handleTooltip, RestoreGesture gesture);

// A one-line text for a compact layout, centred.
QWidget* compactGateText(const QString& text);

}  // namespace zovra::app
