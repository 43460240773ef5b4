/*
 * Sends one request with any verb and an optional JSON body, waiting on a private event loop for
 * up to 30 seconds. It returns the HTTP status, or 0 when none arrived, and copies the reply body
 * into `answer` when one is given.
 */
#include "support/peers/rest_call.h"

#include <memory>

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace zovra::testing {

int restCall(const QByteArray& verb, const QString& url, const QByteArray& body, QByteArray* answer) {
  QNetworkAccessManager network;
  QNetworkRequest request{QUrl(url)};
  // The JSON content type is set only when there is a body, so a bodiless DELETE carries none.
  if (!body.isEmpty()) request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
  std::unique_ptr<QNetworkReply> reply(network.sendCustomRequest(request, verb, body));
  QEventLoop loop;
  QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
  QTimer::singleShot(30000, &loop, &QEventLoop::quit);
  loop.exec();
  if (answer) *answer = reply->readAll();
  return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

}  // namespace zovra::testing
