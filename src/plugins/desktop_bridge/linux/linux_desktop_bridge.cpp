/*
 * Implements the desktop bridge on X11 with a map from handle id to combination, and X11HotKeys
 * for the grabs. Public calls do their work at once and complete, or rethrow, on a later loop
 * turn. A combination is grabbed on its first registration and ungrabbed after its last, and each
 * press is fanned out to every registration holding it.
 */
#include "plugins/desktop_bridge/linux/linux_desktop_bridge.h"

#include <exception>
#include <functional>

#include "async/loop.h"
#include "plugins/desktop_bridge/clipboard_writer.h"
#include "plugins/desktop_bridge/linux/x11_hot_keys.h"

namespace zovra::desktop_bridge {
namespace {

// Does the work at once and replies on a later turn of the loop, as every plugin call does.
// Nothing of the bridge is touched after the work, so a reply outliving it is harmless.
template <typename T>
QCoro::Task<T> replyOnNextTurn(std::function<T()> work) {
  // A failure is held rather than thrown, so the caller sees it only after the loop turn.
  std::exception_ptr error;
  T result{};
  try {
    result = work();
  } catch (...) {
    error = std::current_exception();
  }
  co_await async::nextTurn();
  if (error) std::rethrow_exception(error);
  co_return result;
}

QCoro::Task<void> replyOnNextTurn(std::function<void()> work) {
  co_await replyOnNextTurn<bool>([&work] {
    work();
    return true;
  });
}

}  // namespace

LinuxDesktopBridge::LinuxDesktopBridge(engine_handle::EngineHandle engine) : _engine(engine) {}

LinuxDesktopBridge::~LinuxDesktopBridge() = default;

QCoro::Task<HotKeyHandle> LinuxDesktopBridge::registerHotKey(HotKey hotKey) {
  return replyOnNextTurn<HotKeyHandle>([this, hotKey] { return addRegistration(hotKey); });
}

QCoro::Task<void> LinuxDesktopBridge::releaseHotKey(HotKeyHandle handle) {
  return replyOnNextTurn([this, handle] { removeRegistration(handle); });
}

async::Stream<HotKeyPress> LinuxDesktopBridge::hotKeyPresses() const { return _presses.stream(); }

QCoro::Task<void> LinuxDesktopBridge::writeClipboard(std::vector<ClipboardItem> items) {
  return replyOnNextTurn([items = std::move(items)] { writeClipboardItems(items); });
}

HotKeyHandle LinuxDesktopBridge::addRegistration(const HotKey& hotKey) {
  // Created lazily; if the constructor throws, _hotKeys stays null and the next registration tries
  // to connect again.
  if (!_hotKeys) _hotKeys = std::make_unique<X11HotKeys>([this](const HotKey& pressed) { deliver(pressed); });
  // Registrations of one combination share its grab.
  if (!isRegistered(hotKey)) _hotKeys->grab(hotKey);
  // Pre-incrementing from 0 makes the first id 1, so a default-constructed handle of 0 never names
  // a registration.
  const HotKeyHandle handle{++_lastHandle};
  _registrations.emplace(handle.id, hotKey);
  return handle;
}

void LinuxDesktopBridge::removeRegistration(HotKeyHandle handle) {
  auto found = _registrations.find(handle.id);
  if (found == _registrations.end()) return;
  const HotKey hotKey = found->second;
  _registrations.erase(found);
  if (!isRegistered(hotKey)) _hotKeys->ungrab(hotKey);
}

bool LinuxDesktopBridge::isRegistered(const HotKey& hotKey) const {
  for (const auto& [id, registered] : _registrations) {
    if (registered == hotKey) return true;
  }
  return false;
}

void LinuxDesktopBridge::deliver(const HotKey& hotKey) const {
  if (!engine_handle::engineFor(_engine)) return;
  for (const auto& [id, registered] : _registrations) {
    // Two registrations of one combination give two presses, each with its own handle.
    if (registered == hotKey) _presses.add(HotKeyPress{HotKeyHandle{id}, hotKey});
  }
}

}  // namespace zovra::desktop_bridge
