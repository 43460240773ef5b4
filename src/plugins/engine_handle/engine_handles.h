#pragma once

#include <cstdint>
#include <optional>

namespace zovra::ui {
class UiEngine;
}

namespace zovra::engine_handle {

// Names one running engine across native libraries; never reused within a process.
using EngineHandle = std::int64_t;

// The handle the engine-handle plugin gave `engine`; empty when that plugin is not
// registered on it.
std::optional<EngineHandle> handleOf(const ui::UiEngine& engine);

// The engine a handle names; null once that engine has ended.
ui::UiEngine* engineFor(EngineHandle handle);

}  // namespace zovra::engine_handle
