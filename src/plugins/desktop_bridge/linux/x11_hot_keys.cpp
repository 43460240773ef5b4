#include "plugins/desktop_bridge/linux/x11_hot_keys.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <QAbstractEventDispatcher>
#include <QSocketNotifier>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include "keyboard_input/linux/x11_display.h"
#include "keyboard_input/linux/x11_key_codes.h"
#include "plugins/desktop_bridge/desktop_bridge_error.h"

namespace zovra::desktop_bridge {
namespace {

// The modifiers a hot key is defined by; the lock modifiers are ignored when matching.
constexpr unsigned kDefiningModifiers = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;

unsigned modifierMask(const KeyModifiers& modifiers) {
  return (modifiers.control ? ControlMask : 0u) | (modifiers.alt ? Mod1Mask : 0u) |
         (modifiers.shift ? ShiftMask : 0u) | (modifiers.meta ? Mod4Mask : 0u);
}

// Collects the X errors of one connection while it lives. Xlib reports errors through one
// process-wide handler, so the trap takes it over and hands other connections' errors on.
class ErrorTrap {
 public:
  explicit ErrorTrap(Display* display) : _display(display), _outer(active) {
    active = this;
    _previousHandler = XSetErrorHandler(&ErrorTrap::handle);
  }
  ~ErrorTrap() {
    XSetErrorHandler(_previousHandler);
    active = _outer;
  }
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;

  // Waits until the server has handled every request so far; the first error among them, or 0.
  unsigned char sync() {
    XSync(_display, False);
    return std::exchange(_firstError, 0);
  }

 private:
  static int handle(Display* display, XErrorEvent* error) {
    ErrorTrap* outermost = nullptr;
    for (ErrorTrap* trap = active; trap; trap = trap->_outer) {
      if (trap->_display == display) {
        if (!trap->_firstError) trap->_firstError = error->error_code;
        return 0;
      }
      outermost = trap;
    }
    return outermost && outermost->_previousHandler ? outermost->_previousHandler(display, error) : 0;
  }

  static inline ErrorTrap* active = nullptr;
  Display* _display;
  ErrorTrap* _outer;
  XErrorHandler _previousHandler = nullptr;
  unsigned char _firstError = 0;
};

std::string errorText(Display* display, unsigned char code) {
  char text[256] = {};
  XGetErrorText(display, code, text, sizeof text);
  return text;
}

}  // namespace

class X11HotKeys::Connection {
 public:
  explicit Connection(PressHandler onPress) : _display(keyboard_input::openX11Display()), _onPress(std::move(onPress)) {
    if (!_display) {
      throw DesktopBridgeError(std::string("Cannot register hot keys: no X server answers at DISPLAY ") +
                               keyboard_input::displayName() + "; run the application in an X11 session.");
    }
    _root = DefaultRootWindow(_display.get());
    // A key held down repeats, and each repeat would run the action again. With detectable
    // auto-repeat the server sends repeats as presses without the release in between, which
    // readEvents drops; where it is not supported the pairs are recognised there.
    Bool detectable = False;
    _detectableAutoRepeat = XkbSetDetectableAutoRepeat(_display.get(), True, &detectable) && detectable;
    _notifier = std::make_unique<QSocketNotifier>(ConnectionNumber(_display.get()), QSocketNotifier::Read);
    QObject::connect(_notifier.get(), &QSocketNotifier::activated, [this] { readEvents(); });
    // Xlib reads events off the socket during any round trip of ours (key lookups, grabs),
    // where the notifier cannot see them; they are handled before the loop sleeps.
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, _notifier.get(),
                     [this] {
                       if (XEventsQueued(_display.get(), QueuedAlready) > 0) readEvents();
                     });
  }

  // The server would drop the grabs with the connection too, but only once it notices the
  // close; releasing them first frees the keys for the next client at once.
  ~Connection() {
    ErrorTrap trap(_display.get());
    for (const auto& [grab, hotKey] : _grabs) release(grab);
    trap.sync();
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  void grab(const HotKey& hotKey) {
    const Grab grab = grabFor(hotKey);
    if (_grabs.contains(grab)) return;
    ErrorTrap trap(_display.get());
    for (unsigned locks : lockVariants()) {
      XGrabKey(_display.get(), static_cast<int>(grab.code), grab.modifiers | locks, _root, False, GrabModeAsync,
               GrabModeAsync);
    }
    if (const unsigned char error = trap.sync()) {
      release(grab);
      trap.sync();
      if (error == BadAccess) {
        throw HotKeyTakenError("Cannot register the hot key " + hotKey.toString() +
                               ": another application already uses it. "
                               "Free it there, or choose the other hot-key set.");
      }
      throw DesktopBridgeError("Cannot register the hot key " + hotKey.toString() + ": the X server refused it (" +
                               errorText(_display.get(), error) + ").");
    }
    _grabs.emplace(grab, hotKey);
  }

  // Releases the key code grabbed then, even if the keyboard's layout has changed since.
  void ungrab(const HotKey& hotKey) {
    auto found = std::find_if(_grabs.begin(), _grabs.end(), [&](const auto& entry) { return entry.second == hotKey; });
    if (found == _grabs.end()) return;
    const Grab grab = found->first;
    _grabs.erase(found);
    _held.erase(grab.code);
    ErrorTrap trap(_display.get());
    release(grab);
    trap.sync();
  }

 private:
  struct Grab {
    unsigned code;
    unsigned modifiers;
    auto operator<=>(const Grab&) const = default;
  };

  Grab grabFor(const HotKey& hotKey) const {
    const auto code = keyboard_input::x11KeyCode(_display.get(), hotKey.key);
    if (!code) {
      throw DesktopBridgeError("Cannot register the hot key " + hotKey.toString() +
                               ": the keyboard of this display has no such key.");
    }
    return {*code, modifierMask(hotKey.modifiers)};
  }

  // A grab matches the exact modifier state, and the lock keys are modifiers to X: each
  // combination is grabbed once per state of Num Lock and Caps Lock.
  std::set<unsigned> lockVariants() const {
    const unsigned numLock = keyboard_input::x11NumLockMask(_display.get());
    return {0u, LockMask, numLock, LockMask | numLock};
  }

  // Releases only this connection's grabs; a variant another client holds stays theirs.
  void release(const Grab& grab) {
    for (unsigned locks : lockVariants()) {
      XUngrabKey(_display.get(), static_cast<int>(grab.code), grab.modifiers | locks, _root);
    }
  }

  // One press per physical press: a press of a key still held down is a repeat. While a
  // grabbed key is down the keyboard is grabbed for this connection, so its release comes here.
  void readEvents() {
    std::vector<HotKey> pressed;
    while (XPending(_display.get()) > 0) {
      XEvent event;
      XNextEvent(_display.get(), &event);
      if (event.type == KeyRelease) {
        if (isRepeatedRelease(event.xkey)) {
          XNextEvent(_display.get(), &event);
        } else {
          _held.erase(event.xkey.keycode);
        }
        continue;
      }
      if (event.type != KeyPress) continue;
      auto found = _grabs.find(Grab{event.xkey.keycode, event.xkey.state & kDefiningModifiers});
      if (found == _grabs.end()) continue;
      if (_held.insert(event.xkey.keycode).second) pressed.push_back(found->second);
    }
    for (const HotKey& hotKey : pressed) _onPress(hotKey);
  }

  // Without detectable auto-repeat a repeat comes as a release directly followed by a press
  // of the same key at the same time. Only then: a quick release and press, as simulated keys
  // can make, may share a time too.
  bool isRepeatedRelease(const XKeyEvent& release) {
    if (_detectableAutoRepeat || XEventsQueued(_display.get(), QueuedAfterReading) == 0) return false;
    XEvent next;
    XPeekEvent(_display.get(), &next);
    return next.type == KeyPress && next.xkey.keycode == release.keycode && next.xkey.time == release.time;
  }

  keyboard_input::X11Display _display;
  PressHandler _onPress;
  Window _root = 0;
  bool _detectableAutoRepeat = false;
  std::map<Grab, HotKey> _grabs;
  // Key codes of grabbed keys pressed and not yet released.
  std::set<unsigned> _held;
  std::unique_ptr<QSocketNotifier> _notifier;
};

X11HotKeys::X11HotKeys(PressHandler onPress) : _connection(std::make_unique<Connection>(std::move(onPress))) {}

X11HotKeys::~X11HotKeys() = default;

void X11HotKeys::grab(const HotKey& hotKey) { _connection->grab(hotKey); }

void X11HotKeys::ungrab(const HotKey& hotKey) { _connection->ungrab(hotKey); }

}  // namespace zovra::desktop_bridge
