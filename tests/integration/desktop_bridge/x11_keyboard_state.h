#pragma once

#include <memory>
#include <ostream>

#include "keyboard_input/keyboard_input.h"

namespace zovra::desktop_bridge {

struct LockState {
  bool numLock = false;
  bool capsLock = false;

  bool operator==(const LockState&) const = default;
};

void PrintTo(const LockState& state, std::ostream* out);

// This process's keys on the test's X server, without an engine.
keyboard_input::KeyboardInput& testKeyboard();

// The lock modifiers of the X server's keyboard now.
LockState currentLockState();

// Types the lock keys until the keyboard is in `wanted`, and back to how it was when it goes,
// so that a failing test leaves no lock on for the next.
class ScopedLockState {
 public:
  explicit ScopedLockState(LockState wanted);
  ~ScopedLockState();
  ScopedLockState(const ScopedLockState&) = delete;
  ScopedLockState& operator=(const ScopedLockState&) = delete;

 private:
  LockState _before;
};

// Another X client holding one exact grab: the key with control or not, and with Num Lock on.
class ForeignNumLockGrab {
 public:
  ForeignNumLockGrab(keyboard_input::PhysicalKey key, bool control);
  ~ForeignNumLockGrab();
  ForeignNumLockGrab(const ForeignNumLockGrab&) = delete;
  ForeignNumLockGrab& operator=(const ForeignNumLockGrab&) = delete;

  bool held() const { return _held; }

 private:
  struct Client;
  std::unique_ptr<Client> _client;
  bool _held = false;
};

}  // namespace zovra::desktop_bridge
