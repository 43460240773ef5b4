/*
 * Finds X key codes by asking XKB for the keyboard's map and key names, then scanning every key
 * code for the four-character name of the wanted place. Each lookup fetches and frees a fresh
 * description, so a keyboard that has changed is seen on the next call. Also reports which
 * modifier bits the Num Lock keysym maps to.
 */
#include "keyboard_input/linux/x11_key_codes.h"

#include <cstring>
#include <memory>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace zovra::keyboard_input {
namespace {

// XKB names every key after its place on a standard keyboard ("AB04" is the fourth key of
// the bottom letter row); layouts change what a place types, never its name.
const char* xkbKeyName(PhysicalKey key) {
  switch (key) {
    case PhysicalKey::keyV: return "AB04";
    case PhysicalKey::enter: return "RTRN";
    case PhysicalKey::tab: return "TAB";
    case PhysicalKey::capsLock: return "CAPS";
    case PhysicalKey::f10: return "FK10";
    case PhysicalKey::f11: return "FK11";
    case PhysicalKey::f12: return "FK12";
    case PhysicalKey::numLock: return "NMLK";
    case PhysicalKey::numpadDivide: return "KPDV";
    case PhysicalKey::numpadMultiply: return "KPMU";
    case PhysicalKey::numpadSubtract: return "KPSU";
    case PhysicalKey::controlLeft: return "LCTL";
    case PhysicalKey::shiftLeft: return "LFSH";
    case PhysicalKey::altLeft: return "LALT";
    case PhysicalKey::metaLeft: return "LWIN";
    case PhysicalKey::controlRight: return "RCTL";
    case PhysicalKey::shiftRight: return "RTSH";
    case PhysicalKey::altRight: return "RALT";
    case PhysicalKey::metaRight: return "RWIN";
  }
  // A key with no XKB name here gets no code, and x11KeyCode returns empty without asking the
  // server.
  return nullptr;
}

struct KeyboardDescriptionDeleter {
  // Frees the whole description, including the names that XkbGetNames filled in.
  void operator()(XkbDescPtr description) const { XkbFreeKeyboard(description, 0, True); }
};

}  // namespace

std::optional<unsigned> x11KeyCode(_XDisplay* display, PhysicalKey key) {
  const char* wanted = xkbKeyName(key);
  if (!wanted) return std::nullopt;
  std::unique_ptr<XkbDescRec, KeyboardDescriptionDeleter> description(XkbGetMap(display, 0, XkbUseCoreKbd));
  // The names can be absent even when the call succeeds, so each pointer is checked before the
  // scan reads them.
  if (!description || XkbGetNames(display, XkbKeyNamesMask, description.get()) != Success ||
      !description->names || !description->names->keys) {
    return std::nullopt;
  }
  for (int code = description->min_key_code; code <= description->max_key_code; ++code) {
    // A name fills its four-byte field without a terminator, so the comparison stops after
    // XkbKeyNameLength bytes; a shorter name such as TAB ends at its nul instead.
    if (std::strncmp(description->names->keys[code].name, wanted, XkbKeyNameLength) == 0) {
      return static_cast<unsigned>(code);
    }
  }
  return std::nullopt;
}

// Zero when no key carrying the Num_Lock keysym is bound to a modifier.
unsigned x11NumLockMask(_XDisplay* display) { return XkbKeysymToModifiers(display, XK_Num_Lock); }

}  // namespace zovra::keyboard_input
