#pragma once

#include <chrono>
#include <memory>
#include <vector>

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QNetworkAccessManager>

#include "error_reporting/dsn.h"

namespace zovra::error_reporting {

enum class SendOutcome {
  accepted,
  refused,  // the service will never take this envelope (malformed, too large, unknown project)
  failed,   // no answer, a time-out, rate limiting or a server error: it may go through later
};

// Posts envelopes to the service's ingestion endpoint, one request each. Lives on the loop.
class EnvelopeTransport {
 public:
  EnvelopeTransport(Dsn dsn, std::chrono::milliseconds timeLimit, bool diagnostics);
  EnvelopeTransport(const EnvelopeTransport&) = delete;
  EnvelopeTransport& operator=(const EnvelopeTransport&) = delete;

  // The transport stays alive until the send is over.
  static QCoro::Task<SendOutcome> send(std::shared_ptr<EnvelopeTransport> transport, QByteArray envelope);

  // Completes once every send started before is over, or after `limit`, whichever comes first.
  static QCoro::Task<void> drain(std::shared_ptr<EnvelopeTransport> transport, std::chrono::milliseconds limit);

  int sendsInFlight() const { return _inFlight; }

 private:
  struct DrainWait;
  void sendOver();

  Dsn _dsn;
  std::chrono::milliseconds _timeLimit;
  bool _diagnostics;
  QNetworkAccessManager _network;
  int _inFlight = 0;
  std::vector<std::shared_ptr<DrainWait>> _drains;
};

}  // namespace zovra::error_reporting
