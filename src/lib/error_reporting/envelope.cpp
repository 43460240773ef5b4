/*
 * Builds the bytes of an event envelope and the value of the authentication header that goes with
 * it.
 */
#include "error_reporting/envelope.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "error_reporting/client_identity.h"

namespace zovra::error_reporting {
namespace {

QByteArray line(const QJsonObject& object) { return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n'; }

}  // namespace

QByteArray eventEnvelope(const Dsn& dsn, const Event& event, const QDateTime& sentAt) {
  // Serialised first, because the item header must carry its exact length in bytes.
  const QByteArray payload = QJsonDocument(event.toJson()).toJson(QJsonDocument::Compact);
  // The time of sending is written in UTC as ISO 8601 with milliseconds.
  QByteArray envelope = line(QJsonObject{{"event_id", QString::fromStdString(event.eventId)},
                                         {"dsn", dsn.toString()},
                                         {"sent_at", sentAt.toUTC().toString(Qt::ISODateWithMs)}});
  envelope += line(QJsonObject{{"type", "event"},
                               {"length", static_cast<qint64>(payload.size())},
                               {"content_type", "application/json"}});
  envelope += payload + '\n';
  return envelope;
}

QByteArray authenticationHeader(const Dsn& dsn) {
  // For the public key abc this gives "Sentry sentry_version=7,
  // sentry_client=zovra-sentry-client/1.0.0, sentry_key=abc".
  return QByteArray("Sentry sentry_version=7, sentry_client=") + kClientName + '/' + kClientVersion +
         ", sentry_key=" + dsn.publicKey.toUtf8();
}

}  // namespace zovra::error_reporting
