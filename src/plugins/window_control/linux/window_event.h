#pragma once

namespace zovra::plugins {

enum class WindowEvent { close, blur, minimize, maximize, moved, resized };

}  // namespace zovra::plugins
