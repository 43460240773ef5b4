#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "plugins/desktop_bridge/desktop_bridge_plugin.h"
#include "plugins/engine_handle/engine_handles.h"

namespace zovra::desktop_bridge {

class X11HotKeys;

// The desktop bridge on X11: grabs of its own on the root window for the hot keys, and the
// application's clipboard. Connects to the X server on the first hot key.
class LinuxDesktopBridge final : public DesktopBridgePlugin {
 public:
  // Delivers presses while the engine named by `engine` runs.
  explicit LinuxDesktopBridge(engine_handle::EngineHandle engine);
  ~LinuxDesktopBridge() override;
  LinuxDesktopBridge(const LinuxDesktopBridge&) = delete;
  LinuxDesktopBridge& operator=(const LinuxDesktopBridge&) = delete;

  QCoro::Task<HotKeyHandle> registerHotKey(HotKey hotKey) override;
  QCoro::Task<void> releaseHotKey(HotKeyHandle handle) override;
  async::Stream<HotKeyPress> hotKeyPresses() const override;
  QCoro::Task<void> writeClipboard(std::vector<ClipboardItem> items) override;

 private:
  HotKeyHandle addRegistration(const HotKey& hotKey);
  void removeRegistration(HotKeyHandle handle);
  bool isRegistered(const HotKey& hotKey) const;
  void deliver(const HotKey& hotKey) const;

  engine_handle::EngineHandle _engine;
  std::unique_ptr<X11HotKeys> _hotKeys;
  std::map<std::uint64_t, HotKey> _registrations;
  std::uint64_t _lastHandle = 0;
  async::StreamController<HotKeyPress> _presses;
};

}  // namespace zovra::desktop_bridge
