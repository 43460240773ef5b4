#pragma once

namespace zovra::ui {
class UiEngine;
}

// The application module exports its entry function with this macro; the engine runs it
// once on the loop after it has started. Example: ZOVRA_APP_ENTRY(app_main) { ... }
#define ZOVRA_APP_ENTRY(name) \
  extern "C" __attribute__((visibility("default"))) void name([[maybe_unused]] zovra::ui::UiEngine& engine)

namespace zovra::ui {
using AppEntryFunction = void (*)(UiEngine&);
inline constexpr const char* kDefaultEntryPointName = "app_main";
}  // namespace zovra::ui
