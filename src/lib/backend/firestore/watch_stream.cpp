/*
 * Keeps one Listen call open for a single target, feeds each response into WatchTargetState and
 * acts on the step it returns: it delivers a snapshot, listens afresh, or reports an error and
 * retries. Every stream it opens gets a new attempt number. Callbacks, timers and the token
 * coroutine compare against that number, so anything left from an earlier stream is dropped once
 * connect, stop or a failure raises it. Failures lead to a jittered wait that grows by half each
 * time. A stream that stays quiet before it is current is reopened, and a connection event reopens
 * at once.
 */
#include "backend/firestore/watch_stream.h"

#include <algorithm>

#include <QRandomGenerator>

#include "async/detached.h"
#include "backend/firestore/grpc_status.h"
#include "backend/firestore/listen_call.h"

namespace zovra::backend {

// The stream must already be held by a shared_ptr before anything here runs, because open, the
// timers and the subscription all take weak_from_this.
std::shared_ptr<WatchStream> WatchStream::start(std::shared_ptr<FirestoreClient> client, v1::Target target,
                                                SnapshotHandler onSnapshot, ErrorHandler onError) {
  auto stream = std::make_shared<WatchStream>(std::move(client), std::move(target), std::move(onSnapshot),
                                              std::move(onError));
  std::weak_ptr<WatchStream> weak = stream;
  // The subscription captures only a weak pointer, so the connection does not keep a dropped
  // stream alive; stop cancels it.
  stream->_reconnections = stream->_client->connection().reconnections().subscribe([weak](std::uint64_t) {
    if (auto self = weak.lock()) self->reopenAtOnce();
  });
  stream->connect();
  return stream;
}

WatchStream::WatchStream(std::shared_ptr<FirestoreClient> client, v1::Target target, SnapshotHandler onSnapshot,
                         ErrorHandler onError)
    : _client(std::move(client)),
      _target(std::move(target)),
      _onSnapshot(std::move(onSnapshot)),
      _onError(std::move(onError)),
      _nextDelay(_client->settings().firstRetryDelay),
      _quietLimit(_client->settings().quietStreamLimit) {
  // Every request carries kTargetId, the same id _state was built with, so its responses are
  // recognised as this target's.
  _target.set_target_id(kTargetId);
}

void WatchStream::stop() {
  _stopped = true;
  // Raising the attempt makes a token fetch or call still in flight see a stale number and do
  // nothing.
  ++_attempt;
  _retryTimer.cancel();
  _quietTimer.cancel();
  _reconnections.cancel();
  closeCall();
}

void WatchStream::reopenAtOnce() {
  if (_stopped) return;
  _retryTimer.cancel();
  connect();
}

void WatchStream::closeCall() {
  if (_call) std::exchange(_call, nullptr)->cancel();
}

void WatchStream::connect() {
  closeCall();
  _state.reconnecting();
  // reconnecting marks the state not current, and it drops the held documents when there is no
  // resume token; the new attempt number makes the old call's late callbacks stale.
  async::startDetached(open(++_attempt));
}

QCoro::Task<void> WatchStream::open(std::uint64_t attempt) {
  std::weak_ptr<WatchStream> weak = weak_from_this();
  // The client outlives this coroutine even when the stream is stopped while the token comes.
  const std::shared_ptr<FirestoreClient> client = _client;
  CallMetadata metadata;
  try {
    metadata = co_await client->callMetadata();
  } catch (...) {
    // Only the attempt that is still the latest reports the failure; a connect made meanwhile owns
    // the stream.
    if (auto self = weak.lock(); self && self->_attempt == attempt) {
      self->_onError(std::current_exception());
      self->retryLater();
    }
    co_return;
  }
  auto self = weak.lock();
  // The token fetch suspends, so stop or another connect may have happened in the meantime.
  if (!self || self->_stopped || self->_attempt != attempt) co_return;

  v1::ListenRequest request;
  request.set_database(client->databaseName());
  *request.mutable_add_target() = _target;
  // With a token the server sends only what changed since it; without one it sends every document
  // again.
  if (!_state.resumeToken().empty()) request.mutable_add_target()->set_resume_token(_state.resumeToken());
  _call = ListenCall::open(
      client->connection().channel(), metadata, request,
      [weak, attempt](const v1::ListenResponse& response) {
        if (auto stream = weak.lock()) stream->onResponse(attempt, response);
      },
      [weak, attempt](const grpc::Status& status) {
        if (auto stream = weak.lock()) stream->onClosed(attempt, status);
      });
  // If no CURRENT arrives within _quietLimit, the timer reconnects.
  reopenIfStillQuiet(attempt);
}

void WatchStream::reopenIfStillQuiet(std::uint64_t attempt) {
  std::weak_ptr<WatchStream> weak = weak_from_this();
  _quietTimer = async::scheduler().callAfter(_quietLimit, [weak, attempt] {
    auto self = weak.lock();
    if (!self || self->_stopped || self->_attempt != attempt) return;
    // The quiet limit doubles on each quiet reopen, up to longestRetryDelay: a limit of 10 s
    // becomes 20 s, then 40 s, until the cap.
    self->_quietLimit = std::min(self->_client->settings().longestRetryDelay, self->_quietLimit * 2);
    self->connect();
  });
}

void WatchStream::onResponse(std::uint64_t attempt, const v1::ListenResponse& response) {
  if (_stopped || attempt != _attempt) return;
  const WatchStep step = _state.apply(response);
  if (_state.current()) {
    // The stream works: the next failure starts the waits from the beginning again.
    _nextDelay = _client->settings().firstRetryDelay;
    _quietLimit = _client->settings().quietStreamLimit;
    _quietTimer.cancel();
  } else {
    // Each response that leaves the target not current schedules the quiet check again from now.
    reopenIfStillQuiet(attempt);
  }
  switch (step.kind) {
    case WatchStep::Kind::Snapshot: {
      std::vector<v1::Document> documents;
      documents.reserve(_state.documents().size());
      for (const auto& entry : _state.documents()) documents.push_back(entry.second);
      _onSnapshot(documents);
      break;
    }
    case WatchStep::Kind::Refetch:
      // reset drops the resume token, so the next stream starts over and the server resends every
      // document.
      _state.reset();
      connect();
      break;
    case WatchStep::Kind::Error:
      closeCall();
      // The raised attempt makes the cancelled call's close callback return early, so the error is
      // reported and retried once.
      ++_attempt;
      _onError(std::make_exception_ptr(firestoreError(step.code, step.message)));
      retryLater();
      break;
    case WatchStep::Kind::None:
      break;
  }
}

void WatchStream::onClosed(std::uint64_t attempt, const grpc::Status& status) {
  if (_stopped || attempt != _attempt) return;
  _call.reset();
  ++_attempt;
  // A clean end from the server is turned into an UNAVAILABLE status, so it goes through the same
  // transient check.
  const FirestoreError error = status.ok() ? firestoreError(grpc::Status(grpc::StatusCode::UNAVAILABLE, "The database ended the stream"))
                                           : firestoreError(status);
  // Only non-transient codes are reported; the stream retries in both cases.
  if (!isTransient(error.code())) _onError(std::make_exception_ptr(error));
  retryLater();
}

void WatchStream::retryLater() {
  if (_stopped) return;
  // Spread the waits of many clients that lost the service at the same moment.
  const double jitter = 0.5 + QRandomGenerator::global()->generateDouble();
  const auto delay = std::chrono::milliseconds(static_cast<std::int64_t>(static_cast<double>(_nextDelay.count()) * jitter));
  // Example: _nextDelay 1000 ms waits 500 to 1500 ms now, and the next wait is based on 1500 ms,
  // then 2250 ms, up to longestRetryDelay.
  _nextDelay = std::min(_client->settings().longestRetryDelay,
                        std::chrono::milliseconds(_nextDelay.count() + _nextDelay.count() / 2));
  std::weak_ptr<WatchStream> weak = weak_from_this();
  _retryTimer = async::scheduler().callAfter(delay, [weak] {
    // There is no attempt check here; reopenAtOnce and stop cancel this timer instead.
    if (auto self = weak.lock(); self && !self->_stopped) self->connect();
  });
}

}  // namespace zovra::backend
