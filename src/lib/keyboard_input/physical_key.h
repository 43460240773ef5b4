#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zovra::keyboard_input {

// A key by its place on the keyboard, whatever character the current layout gives it,
// numbered by its USB HID keyboard usage. Only the keys the product presses or listens
// for are named.
enum class PhysicalKey : std::uint16_t {
  keyV = 0x19,
  enter = 0x28,
  tab = 0x2B,
  capsLock = 0x39,
  f10 = 0x43,
  f11 = 0x44,
  f12 = 0x45,
  numLock = 0x53,
  numpadDivide = 0x54,
  numpadMultiply = 0x55,
  numpadSubtract = 0x56,
  controlLeft = 0xE0,
  shiftLeft = 0xE1,
  altLeft = 0xE2,
  metaLeft = 0xE3,
  controlRight = 0xE4,
  shiftRight = 0xE5,
  altRight = 0xE6,
  metaRight = 0xE7,
};

// The key's name as people read it ("Numpad Multiply", "F12"), or its usage number for a key
// without a name here.
std::string keyName(PhysicalKey key);

// The modifier keys held with a key. Meta is the Windows or Super key.
struct KeyModifiers {
  bool control = false;
  bool alt = false;
  bool shift = false;
  bool meta = false;

  bool operator==(const KeyModifiers&) const = default;
};

// The keys that make a combination: `key` and, for each modifier, its left and its right key.
std::vector<PhysicalKey> keysOf(PhysicalKey key, KeyModifiers modifiers);

}  // namespace zovra::keyboard_input
