/*
 * Posts envelopes over Qt networking and lets callers wait for the sends that are pending. Each
 * send counts itself in _inFlight for its whole life through a guard. When the count falls to
 * zero, sendOver posts finish to every registered DrainWait. Drain suspends its caller on a
 * DrainWait, which that post or its own timer completes, whichever comes first.
 */
#include "error_reporting/envelope_transport.h"

#include <coroutine>
#include <string>
#include <utility>

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QCoro/QCoroNetworkReply>

#include "async/loop.h"
#include "async/scheduler.h"
#include "console/console.h"
#include "error_reporting/client_identity.h"
#include "error_reporting/envelope.h"

namespace zovra::error_reporting {

// One caller of drain, resumed by the last send to end or by its time limit.
struct EnvelopeTransport::DrainWait {
  std::coroutine_handle<> waiter;
  // Set by the first finish, so a later call from the other source does nothing and the waiter is
  // resumed at most once.
  bool over = false;
  async::Timer limit;

  void finish() {
    if (over) return;
    over = true;
    // The handle is cleared before resuming, so a drain that is finished before it suspends
    // resumes nothing.
    if (auto resumed = std::exchange(waiter, {})) resumed.resume();
  }
};

namespace {

struct DrainAwaiter {
  // Keeps the DrainWait alive while the coroutine is suspended, because over and waiter point into
  // it.
  std::shared_ptr<void> keep;
  bool* over;
  std::coroutine_handle<>* waiter;
  // A wait that is already over does not suspend at all.
  bool await_ready() const noexcept { return *over; }
  void await_suspend(std::coroutine_handle<> handle) noexcept { *waiter = handle; }
  void await_resume() const noexcept {}
};

SendOutcome outcomeOf(int status) {
  if (status >= 200 && status < 300) return SendOutcome::accepted;
  // Status 0 means there was no HTTP answer, as after a connection failure or the abort at the
  // time limit. That case, 429 and any 5xx may pass later; every other status, such as 400 or 413,
  // is refused.
  if (status == 0 || status == 429 || status >= 500) return SendOutcome::failed;
  return SendOutcome::refused;
}

}  // namespace

EnvelopeTransport::EnvelopeTransport(Dsn dsn, std::chrono::milliseconds timeLimit, bool diagnostics)
    : _dsn(std::move(dsn)), _timeLimit(timeLimit), _diagnostics(diagnostics) {}

QCoro::Task<SendOutcome> EnvelopeTransport::send(std::shared_ptr<EnvelopeTransport> transport, QByteArray envelope) {
  // Counted until the send is over, however it ends.
  struct InFlight {
    explicit InFlight(EnvelopeTransport& owner) : transport(owner) { ++transport._inFlight; }
    // The destructor runs on every exit from the coroutine, whether by return or by exception, so
    // the count always comes back down.
    ~InFlight() { transport.sendOver(); }
    EnvelopeTransport& transport;
  } inFlight(*transport);
  // A report must never fail as an error of its own: the last-resort handler would report it.
  try {
    QNetworkRequest request(transport->_dsn.envelopeUrl());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray(kEnvelopeContentType));
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArray(kClientName) + '/' + kClientVersion);
    request.setRawHeader("X-Sentry-Auth", authenticationHeader(transport->_dsn));
    // Owned here and deleted when the coroutine ends, after its status has been read.
    std::unique_ptr<QNetworkReply> reply(transport->_network.post(request, envelope));
    // Aborted on a later turn: the timer's own callback must not finish the wait.
    const async::Timer limit = async::scheduler().callAfter(transport->_timeLimit, [target = reply.get()] {
      // An aborted reply finishes without an HTTP status, which outcomeOf reads as failed.
      QMetaObject::invokeMethod(target, &QNetworkReply::abort, Qt::QueuedConnection);
    });
    auto finished = qCoro(reply.get()).waitForFinished();
    co_await finished;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (transport->_diagnostics) {
      console::printToTerminalOnly(std::string(kClientDisplayName) + ": report sent, status " + std::to_string(status));
    }
    co_return outcomeOf(status);
  } catch (...) {
  }
  co_return SendOutcome::failed;
}

void EnvelopeTransport::sendOver() {
  // Only the send that brings the count to zero wakes the drains.
  if (--_inFlight > 0) return;
  // The list is taken out before posting, so a drain that registers later starts a fresh list.
  // Posting runs the waiters on a later loop turn instead of from inside InFlight's destructor.
  for (auto& drain : std::exchange(_drains, {})) {
    async::postToLoop([drain] { drain->finish(); });
  }
}

QCoro::Task<void> EnvelopeTransport::drain(std::shared_ptr<EnvelopeTransport> transport,
                                           std::chrono::milliseconds limit) {
  // With nothing in flight the drain ends at once and registers nothing.
  if (transport->_inFlight == 0) co_return;
  auto wait = std::make_shared<DrainWait>();
  transport->_drains.push_back(wait);
  // The timer holds only a weak pointer, so it leaves alone a DrainWait that has already been
  // released.
  wait->limit = async::scheduler().callAfter(limit, [weak = std::weak_ptr<DrainWait>(wait)] {
    if (auto drain = weak.lock()) drain->finish();
  });
  DrainAwaiter awaiter{wait, &wait->over, &wait->waiter};
  co_await awaiter;
}

}  // namespace zovra::error_reporting
