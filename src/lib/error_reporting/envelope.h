#pragma once

#include <QByteArray>
#include <QDateTime>

#include "error_reporting/dsn.h"
#include "error_reporting/event.h"

namespace zovra::error_reporting {

// The service's envelope holding one event: a header line (event id, the DSN without any
// secret, the time of sending), then the item's header line (type "event", the payload's exact
// length in bytes) and the payload, each line ended by a line feed.
QByteArray eventEnvelope(const Dsn& dsn, const Event& event, const QDateTime& sentAt);

// The value of the "X-Sentry-Auth" header: protocol version 7, this client, the public key.
QByteArray authenticationHeader(const Dsn& dsn);

inline constexpr const char* kEnvelopeContentType = "application/x-sentry-envelope";

}  // namespace zovra::error_reporting
