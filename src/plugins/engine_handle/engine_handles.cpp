/*
 * Keeps a process-wide map from handle to engine. addEngine hands out the next number from a
 * counter that only increments. handleOf searches by engine address in handle order, and engineFor
 * returns null for a handle that was removed or never given.
 */
#include "plugins/engine_handle/engine_handles.h"

#include <map>

#include "plugins/engine_handle/engine_handle_table.h"

namespace zovra::engine_handle {
namespace {

// Touched on the loop only, like every engine.
std::map<EngineHandle, ui::UiEngine*>& table() {
  static std::map<EngineHandle, ui::UiEngine*> engines;
  return engines;
}

EngineHandle lastHandle = 0;

}  // namespace

EngineHandle addEngine(ui::UiEngine& engine) {
  const EngineHandle handle = ++lastHandle;
  table()[handle] = &engine;
  return handle;
}

void removeEngine(EngineHandle handle) { table().erase(handle); }

std::optional<EngineHandle> handleOf(const ui::UiEngine& engine) {
  for (const auto& [handle, known] : table()) {
    if (known == &engine) return handle;
  }
  return std::nullopt;
}

ui::UiEngine* engineFor(EngineHandle handle) {
  auto found = table().find(handle);
  return found == table().end() ? nullptr : found->second;
}

}  // namespace zovra::engine_handle
