/*
 * Test helpers that act on the X server directly: a shared XTest keyboard, the current Num Lock
 * and Caps Lock state, a guard that sets those locks and later restores them, and a separate X
 * client holding one key grab so that tests can watch a bridge being refused.
 */
#include "x11_keyboard_state.h"

#include <stdexcept>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include "keyboard_input/linux/x11_display.h"
#include "keyboard_input/linux/x11_key_codes.h"
#include "keyboard_input/linux/xtest_keyboard_input.h"

namespace zovra::desktop_bridge {
namespace {

using keyboard_input::PhysicalKey;

// Throws when no display can be opened, ending the test with a clear reason.
keyboard_input::X11Display connect() {
  auto display = keyboard_input::openX11Display();
  if (!display) throw std::runtime_error("the test has no X server");
  return display;
}

bool grabFailed = false;

// Installed only around the grab below; any X error there marks the grab as failed.
int noteGrabFailure(Display*, XErrorEvent*) {
  grabFailed = true;
  return 0;
}

void toggle(PhysicalKey lockKey) { testKeyboard().sendKeyStroke(lockKey); }

// Toggles each lock with one keystroke only when it differs, so the call does nothing if the state
// already matches.
void moveTo(LockState wanted) {
  const LockState now = currentLockState();
  if (now.numLock != wanted.numLock) toggle(PhysicalKey::numLock);
  if (now.capsLock != wanted.capsLock) toggle(PhysicalKey::capsLock);
}

}  // namespace

keyboard_input::KeyboardInput& testKeyboard() {
  static keyboard_input::XTestKeyboardInput keyboard;
  return keyboard;
}

void PrintTo(const LockState& state, std::ostream* out) {
  *out << "Num Lock " << (state.numLock ? "on" : "off") << ", Caps Lock " << (state.capsLock ? "on" : "off");
}

LockState currentLockState() {
  auto display = connect();
  XkbStateRec state{};
  XkbGetState(display.get(), XkbUseCoreKbd, &state);
  // Num Lock's modifier bit depends on the server's mapping, so it is looked up; Caps Lock uses
  // the core LockMask.
  const unsigned numLockMask = keyboard_input::x11NumLockMask(display.get());
  return {(state.locked_mods & numLockMask) != 0, (state.locked_mods & LockMask) != 0};
}

ScopedLockState::ScopedLockState(LockState wanted) : _before(currentLockState()) { moveTo(wanted); }

ScopedLockState::~ScopedLockState() { moveTo(_before); }

struct ForeignNumLockGrab::Client {
  keyboard_input::X11Display display = connect();
  unsigned code = 0;
  unsigned modifiers = 0;
};

// Its own display connection makes this a separate X client from the bridge and from testKeyboard.
ForeignNumLockGrab::ForeignNumLockGrab(PhysicalKey key, bool control) : _client(std::make_unique<Client>()) {
  Display* display = _client->display.get();
  _client->code = keyboard_input::x11KeyCode(display, key).value();
  _client->modifiers = keyboard_input::x11NumLockMask(display) | (control ? ControlMask : 0u);
  grabFailed = false;
  XErrorHandler previous = XSetErrorHandler(&noteGrabFailure);
  XGrabKey(display, static_cast<int>(_client->code), _client->modifiers, DefaultRootWindow(display), False,
           GrabModeAsync, GrabModeAsync);
  // XSync makes the server answer the grab before the old handler is restored, so a BadAccess
  // error reaches noteGrabFailure.
  XSync(display, False);
  XSetErrorHandler(previous);
  _held = !grabFailed;
}

ForeignNumLockGrab::~ForeignNumLockGrab() {
  Display* display = _client->display.get();
  XUngrabKey(display, static_cast<int>(_client->code), _client->modifiers, DefaultRootWindow(display));
  // Syncs so that the ungrab reaches the server before the test's next registration.
  XSync(display, False);
}

}  // namespace zovra::desktop_bridge
