#pragma once

#include <functional>

class QEvent;
class QWidget;

namespace zovra::ui {

// A delegate sees every event of the host's top-level window before the host does.
// Returning true consumes it (the host then does nothing more with it).
using TopLevelEventDelegate = std::function<bool(QWidget& window, QEvent& event)>;

}  // namespace zovra::ui
