#pragma once

#include <stdexcept>

namespace zovra::desktop_bridge {

// A hot key or the clipboard could not be used as asked.
class DesktopBridgeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Another application already holds the key combination system-wide.
class HotKeyTakenError : public DesktopBridgeError {
 public:
  using DesktopBridgeError::DesktopBridgeError;
};

}  // namespace zovra::desktop_bridge
