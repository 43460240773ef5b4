/*
 * Runs a local HTTP server that receives error-report envelopes, checks each request against the
 * ingestion protocol, and records what arrived. handleRequest first logs the raw request. It then
 * runs check, which parses the request into an Envelope and stops at the first rule broken. The
 * server answers 400 with that reason, or else the configured status, and keeps a well-formed
 * envelope once per event id. check reads the body as an envelope header line followed by pairs of
 * item header and payload, where each item header gives its payload's byte length.
 */
#include "peers/error_ingest/error_ingest_fake.h"

#include <memory>
#include <stdexcept>

#include <QDateTime>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

namespace zovra::testing {
namespace {

using StatusCode = QHttpServerResponder::StatusCode;

// Reports through ok whether the text parsed and is an object; on failure the returned object is
// empty, which Item::json passes straight on.
QJsonObject objectOf(const QByteArray& text, bool* ok) {
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(text, &error);
  *ok = error.error == QJsonParseError::NoError && document.isObject();
  return document.object();
}

// "Sentry sentry_version=7, sentry_client=x/1, sentry_key=abc" -> its fields.
std::map<QString, QString> authenticationFields(const QByteArray& header, bool* ok) {
  std::map<QString, QString> fields;
  QString text = QString::fromUtf8(header).trimmed();
  *ok = text.startsWith(u"Sentry ");
  if (!*ok) return fields;
  // Skips the 7-character "Sentry " prefix and splits on commas; each part needs a non-empty name
  // before its first '=', so "=abc" or a part without '=' fails the whole header, and a repeated
  // name keeps its last value.
  for (const QString& part : text.mid(7).split(u',')) {
    const qsizetype equals = part.indexOf(u'=');
    if (equals <= 0) {
      *ok = false;
      return fields;
    }
    fields[part.left(equals).trimmed()] = part.mid(equals + 1).trimmed();
  }
  return fields;
}

// Accepts exactly 32 lowercase hex digits, so uppercase or dashed ids fail.
bool isEventId(const QString& id) {
  static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{32}$"));
  return pattern.match(id).hasMatch();
}

}  // namespace

QJsonObject ErrorIngestFake::Item::json() const {
  bool ok = false;
  return objectOf(payload, &ok);
}

// Takes the first item typed "event"; check has already refused event payloads that are not
// objects.
QJsonObject ErrorIngestFake::Envelope::event() const {
  for (const Item& item : items) {
    if (item.header.value("type").toString() == u"event") return item.json();
  }
  return {};
}

// Port 0 lets the system pick a free port; listen gives 0 on failure, which becomes an exception
// instead of a server that answers nothing.
ErrorIngestFake::ErrorIngestFake(QString projectId, QString publicKey)
    : _projectId(std::move(projectId)), _publicKey(std::move(publicKey)) {
  _port = listen(QHostAddress::LocalHost, 0);
  if (_port == 0) throw std::runtime_error("the ingestion fake cannot listen");
}

std::string ErrorIngestFake::dsn() const {
  return QStringLiteral("http://%1@127.0.0.1:%2/%3").arg(_publicKey).arg(_port).arg(_projectId).toStdString();
}

std::string ErrorIngestFake::dsnWithSecret(const QString& secret) const {
  // The two-argument arg fills %1 and %2 in one pass, so a "%" inside the key or secret is not
  // read as a later placeholder.
  return QStringLiteral("http://%1:%2@127.0.0.1:%3/%4").arg(_publicKey, secret).arg(_port).arg(_projectId).toStdString();
}

// Fills envelope as it goes and returns at the first broken rule, so a refused envelope may be
// partly filled.
std::string ErrorIngestFake::check(const QHttpServerRequest& request, Envelope& envelope) const {
  if (request.method() != QHttpServerRequest::Method::Post) return "not a POST";
  if (request.url().path() != QStringLiteral("/api/") + _projectId + QStringLiteral("/envelope/")) {
    return "wrong path " + request.url().path().toStdString();
  }
  if (request.value("Content-Type") != "application/x-sentry-envelope") return "wrong content type";
  bool ok = false;
  envelope.authentication = authenticationFields(request.value("X-Sentry-Auth"), &ok);
  if (!ok) return "no readable X-Sentry-Auth header";
  // operator[] inserts an empty value for a missing field, so a missing version, key or client
  // reads as empty and fails these checks.
  if (envelope.authentication["sentry_version"] != u"7") return "wrong protocol version";
  if (envelope.authentication["sentry_key"] != _publicKey) return "wrong public key";
  if (envelope.authentication["sentry_client"].isEmpty()) return "no client name";
  if (envelope.authentication.contains("sentry_secret")) return "a secret key was sent";

  const QByteArray body = request.body();
  qsizetype position = body.indexOf('\n');
  if (position < 0) return "no envelope header line";
  envelope.header = objectOf(body.left(position), &ok);
  if (!ok) return "the envelope header is not a JSON object";
  const QString eventId = envelope.header.value("event_id").toString();
  if (!isEventId(eventId)) return "the envelope has no valid event id";
  // The dsn field is optional; when present its user part must be this project's public key and it
  // must carry no password.
  if (envelope.header.contains("dsn")) {
    const QUrl dsn(envelope.header.value("dsn").toString());
    if (!dsn.password().isEmpty()) return "the envelope header carries a secret key";
    if (dsn.userName() != _publicKey) return "the envelope header names another key";
  }
  if (!QDateTime::fromString(envelope.header.value("sent_at").toString(), Qt::ISODateWithMs).isValid()) {
    return "no valid sent_at";
  }
  // Steps past the header's newline. For a rest "{"type":"event","length":5}\nhello\n" the item
  // header ends at its newline, the payload is the 5 bytes "hello", and the trailing newline is
  // consumed, leaving position at the body's end.
  ++position;
  while (position < body.size()) {
    const qsizetype end = body.indexOf('\n', position);
    if (end < 0) return "an item header without its payload";
    Item item;
    item.header = objectOf(body.mid(position, end - position), &ok);
    if (!ok) return "an item header is not a JSON object";
    if (item.header.value("type").toString().isEmpty()) return "an item without a type";
    // JSON numbers are held as doubles, so this refuses a length given as a string or left out.
    if (!item.header.value("length").isDouble()) return "an item without its length";
    const qsizetype length = item.header.value("length").toInteger();
    if (length < 0 || end + 1 + length > body.size()) return "an item's length runs past the envelope";
    item.payload = body.mid(end + 1, length);
    position = end + 1 + length;
    // The last payload may end the body without a newline; otherwise the next byte must be one,
    // which catches a stated length that is too short.
    if (position < body.size()) {
      if (body.at(position) != '\n') return "an item's length does not end at its line";
      ++position;
    }
    if (item.header.value("type").toString() == u"event") {
      const QJsonObject event = item.json();
      if (event.isEmpty()) return "the event is not a JSON object";
      if (event.value("event_id").toString() != eventId) return "the event's id differs from the envelope's";
    }
    envelope.items.push_back(std::move(item));
  }
  if (envelope.items.empty()) return "an envelope without items";
  return {};
}

bool ErrorIngestFake::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
  // Recorded before any check, joined with the auth header, so rejected requests can be searched
  // too.
  _raw.push_back(request.body() + "\n" + request.value("X-Sentry-Auth"));
  Envelope envelope;
  const std::string violation = check(request, envelope);
  // A violation answers 400 whatever answerWith set; a well-formed envelope gets _status, and only
  // a 200 echoes the event id and keeps the envelope.
  int status = _status;
  QByteArray answer = "{}";
  if (!violation.empty()) {
    _violations.push_back(violation);
    status = 400;
    answer = QJsonDocument(QJsonObject{{"detail", QString::fromStdString(violation)}}).toJson(QJsonDocument::Compact);
  } else if (status == 200) {
    const QString eventId = envelope.header.value("event_id").toString();
    answer = QJsonDocument(QJsonObject{{"id", eventId}}).toJson(QJsonDocument::Compact);
    // Qt's server can hand one request over twice.
    if (_seenEventIds.insert(eventId).second) _envelopes.push_back(std::move(envelope));
  }
  // Shared so the delayed lambda can own the responder after handleRequest returns; answer and
  // status are captured by value for the same reason.
  auto responder = std::make_shared<QHttpServerResponder>(makeResponder(request, socket));
  const auto send = [responder, answer, status] {
    responder->write(answer, "application/json", static_cast<StatusCode>(status));
  };
  if (_delayMs > 0) {
    QTimer::singleShot(_delayMs, this, send);
  } else {
    send();
  }
  return true;
}

void ErrorIngestFake::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
  // Answers 404 with no body.
  makeResponder(request, socket).write(StatusCode::NotFound);
}

}  // namespace zovra::testing
