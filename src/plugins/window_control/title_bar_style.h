#pragma once

namespace zovra::plugins {

// The look of the window's title bar: the window manager's own frame and title.
enum class TitleBarStyle { normal };

}  // namespace zovra::plugins
