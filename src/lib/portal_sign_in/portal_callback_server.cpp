/*
 * Wraps a CallbackListener in coroutines. The constructor makes a random state and starts
 * listening, waitForCallback() starts the time limit and waits for waitEnded, and answer() sends
 * the page and waits for replyEnded.
 */
#include "portal_sign_in/portal_callback_server.h"

#include <QCoroSignal>

#include "async/scheduler.h"
#include "loopback_http/random_text.h"
#include "portal_sign_in/callback_listener.h"
#include "portal_sign_in/portal_sign_in_error.h"

namespace zovra::portal_sign_in {

namespace {

constexpr int kStateLength = 32;

}  // namespace

PortalCallbackServer::PortalCallbackServer(PortalCallbackOptions options)
    : _timeLimit(options.timeLimit),
      _state(loopback_http::randomUrlSafeText(kStateLength)),
      _listener(std::make_unique<CallbackListener>(options.portalAddress, _state, options.requireState)) {
  _port = _listener->listen();
  if (_port == 0)
    throw PortalSignInError(
        "Cannot listen on 127.0.0.1 for the web portal's sign-in callback; check that the loopback interface is up.");
}

PortalCallbackServer::~PortalCallbackServer() = default;

QCoro::Task<std::optional<PortalCallback>> PortalCallbackServer::waitForCallback() {
  CallbackListener* listener = _listener.get();
  async::Timer timeLimit = async::scheduler().callAfter(_timeLimit, [listener] { listener->end(); });
  // Checked first: if a callback arrived or end() ran before this call, waitEnded has already been
  // emitted and would never be seen again.
  if (listener->state() == CallbackListener::State::waiting) co_await qCoro(listener, &CallbackListener::waitEnded);
  co_return listener->callback();
}

QCoro::Task<void> PortalCallbackServer::answer(std::string html) {
  CallbackListener* listener = _listener.get();
  // A browser that does not take the page is dropped by the listener's idle limit.
  if (!listener->reply(QByteArray::fromStdString(html))) co_return;
  // replyEnded may already have been emitted during reply(); awaiting it then would never resume.
  if (!listener->replyFinished()) co_await qCoro(listener, &CallbackListener::replyEnded);
}

void PortalCallbackServer::close() {
  _listener->end();
  _listener->stopListening();
}

}  // namespace zovra::portal_sign_in
