#include "backend/core/http_exchange.h"

#include <chrono>
#include <memory>

#include <QJsonDocument>
#include <QMetaEnum>
#include <QNetworkReply>
#include <QCoro/QCoroNetworkReply>

namespace zovra::backend {
namespace {
// A service that accepted the connection but stays silent this long is treated as unreachable.
constexpr std::chrono::seconds kTransferTimeout{60};
}  // namespace

QJsonObject HttpResponse::json() const {
  return QJsonDocument::fromJson(body).object();
}

QCoro::Task<HttpResponse> exchange(QNetworkAccessManager& network, QNetworkRequest request, QByteArray verb,
                                   QByteArray body) {
  request.setTransferTimeout(static_cast<int>(std::chrono::milliseconds(kTransferTimeout).count()));
  std::unique_ptr<QNetworkReply> reply(network.sendCustomRequest(request, verb, body));
  co_await qCoro(reply.get()).waitForFinished();
  HttpResponse response;
  response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  response.body = reply->readAll();
  // The reply's own error text can quote the address, and with it the API key: name the kind only.
  if (!response.answered()) {
    const char* kind = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(reply->error());
    response.transportError = QString::fromLatin1(kind ? kind : "UnknownNetworkError");
  }
  co_return response;
}

}  // namespace zovra::backend
