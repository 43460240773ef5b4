#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkRequest>

#include <QCoro/QCoroTask>

namespace zovra::backend {

// What a REST service answered. `status` is 0 when no HTTP answer arrived at all.
struct HttpResponse {
  int status = 0;
  QByteArray body;
  QString transportError;  // why no answer arrived; empty when one did

  bool answered() const { return status > 0; }
  bool ok() const { return status >= 200 && status < 300; }
  // The body as a JSON object; empty when it is not one.
  QJsonObject json() const;
};

// One request to a REST service on the loop; never throws for HTTP or transport failures,
// so that each service maps them to its own error. `verb` is GET, POST, ...
QCoro::Task<HttpResponse> exchange(QNetworkAccessManager& network, QNetworkRequest request, QByteArray verb,
                                   QByteArray body = {});

}  // namespace zovra::backend
