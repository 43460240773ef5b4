#pragma once

#include <string>

#include "keyboard_input/physical_key.h"

namespace zovra::desktop_bridge {

using keyboard_input::KeyModifiers;
using keyboard_input::PhysicalKey;

// A system-wide key combination: one physical key and the modifiers held with it.
struct HotKey {
  PhysicalKey key;
  KeyModifiers modifiers;

  bool operator==(const HotKey&) const = default;

  // "Ctrl+Numpad Multiply", "F12".
  std::string toString() const;
};

}  // namespace zovra::desktop_bridge
