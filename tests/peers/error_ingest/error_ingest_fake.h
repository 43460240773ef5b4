#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace zovra::testing {

// The error-reporting service's ingestion endpoint on 127.0.0.1: POST /api/<project id>/envelope/
// with an envelope body. It checks what the service checks and a little more: the content
// type, the "X-Sentry-Auth" header (protocol version 7, a client name, this project's public
// key, and no secret key, which a desktop client must never hold), the envelope header line
// (a 32-digit event id, the DSN without secret, the time of sending), and for each item its
// header line (a type and the payload's exact length in bytes) and, for events, a JSON payload
// carrying the envelope's event id. What the service would refuse is answered with 400 and
// listed in violations().
class ErrorIngestFake : public QAbstractHttpServer {
 public:
  struct Item {
    QJsonObject header;
    QByteArray payload;
    QJsonObject json() const;  // the payload as a JSON object
  };

  struct Envelope {
    QJsonObject header;
    std::vector<Item> items;
    std::map<QString, QString> authentication;  // the fields of X-Sentry-Auth
    // The event item's payload; empty when there is none.
    QJsonObject event() const;
  };

  ErrorIngestFake(QString projectId, QString publicKey);

  // http://<public key>@127.0.0.1:<port>/<project id>
  std::string dsn() const;
  // The same with a secret key after the public one, as old DSNs carried it.
  std::string dsnWithSecret(const QString& secret) const;

  // Answers well-formed envelopes with `status` from now on (200 at first).
  void answerWith(int status) { _status = status; }
  // Holds every answer back this long.
  void delayAnswers(int milliseconds) { _delayMs = milliseconds; }

  // The well-formed envelopes received, each once (a request handed over twice counts once).
  const std::vector<Envelope>& envelopes() const { return _envelopes; }
  const std::vector<std::string>& violations() const { return _violations; }
  // Every request body as it arrived, to look for what must not be sent.
  const std::vector<QByteArray>& rawRequests() const { return _raw; }

 protected:
  bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
  void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

 private:
  // Empty when the request is what the service takes; else why not.
  std::string check(const QHttpServerRequest& request, Envelope& envelope) const;

  QString _projectId;
  QString _publicKey;
  quint16 _port = 0;
  int _status = 200;
  int _delayMs = 0;
  std::vector<Envelope> _envelopes;
  std::set<QString> _seenEventIds;
  std::vector<std::string> _violations;
  std::vector<QByteArray> _raw;
};

}  // namespace zovra::testing
