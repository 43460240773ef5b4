#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include "portal_sign_in/portal_callback.h"

namespace zovra::portal_sign_in {

class CallbackListener;

struct PortalCallbackOptions {
  // The web portal's base address: the one origin a callback may come from, besides none.
  std::string portalAddress;
  // Take only a callback that carries this server's state (for a portal that echoes it).
  bool requireState = false;
  std::chrono::milliseconds timeLimit = std::chrono::minutes(5);
};

// A one-request HTTP server on 127.0.0.1 for the web portal's sign-in: it takes the first
// GET of "/callback" that passes its checks (see CallbackListener), refuses every other request
// with an error status and keeps waiting, and gives up after its time limit. It never logs
// what it receives.
class PortalCallbackServer {
 public:
  // Listens on a port the operating system picks; throws PortalSignInError when it cannot.
  explicit PortalCallbackServer(PortalCallbackOptions options);
  ~PortalCallbackServer();
  PortalCallbackServer(const PortalCallbackServer&) = delete;
  PortalCallbackServer& operator=(const PortalCallbackServer&) = delete;

  std::uint16_t port() const { return _port; }
  // A fresh random value for the portal to echo on its callback.
  const std::string& state() const { return _state; }

  // The callback's tokens, or none once the time limit has passed (counted from this call)
  // or the server was closed. The server must outlive the wait.
  QCoro::Task<std::optional<PortalCallback>> waitForCallback();

  // Answers the received callback with status 200 and `html` (UTF-8), closes its connection
  // and completes once the page has been sent or the browser stopped taking it. Does nothing
  // when no callback was received.
  QCoro::Task<void> answer(std::string html);

  // Stops listening and ends any wait without a callback.
  void close();

 private:
  std::chrono::milliseconds _timeLimit;
  std::string _state;
  std::unique_ptr<CallbackListener> _listener;
  std::uint16_t _port = 0;
};

}  // namespace zovra::portal_sign_in
