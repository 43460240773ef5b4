/*
 * Spells a hot key as its modifiers in fixed Ctrl, Alt, Shift, Meta order, then the key name.
 */
#include "plugins/desktop_bridge/hot_key.h"

namespace zovra::desktop_bridge {

std::string HotKey::toString() const {
  std::string text;
  if (modifiers.control) text += "Ctrl+";
  if (modifiers.alt) text += "Alt+";
  if (modifiers.shift) text += "Shift+";
  if (modifiers.meta) text += "Meta+";
  return text + keyboard_input::keyName(key);
}

}  // namespace zovra::desktop_bridge
