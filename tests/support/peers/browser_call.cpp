/*
 * Sends one GET or form POST through a QNetworkAccessManager made for this call. It blocks on a
 * local event loop until the reply finishes or 30 seconds pass, then reports the status, the body
 * and the Location header.
 */
#include "support/peers/browser_call.h"

#include <memory>

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace zovra::testing {

BrowserAnswer browserCall(const QUrl& address, const std::optional<QUrlQuery>& form, bool followRedirects) {
  QNetworkAccessManager network;
  QNetworkRequest request(address);
  if (!followRedirects) {
    // With manual redirects the 3xx answer itself is the reply, so status and location describe
    // the redirect.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  }
  // Declared after `network`, so the reply is destroyed before its manager.
  std::unique_ptr<QNetworkReply> reply;
  if (form) {
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/x-www-form-urlencoded"));
    reply.reset(network.post(request, form->toString(QUrl::FullyEncoded).toUtf8()));
  } else {
    reply.reset(network.get(request));
  }
  QEventLoop loop;
  QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
  // On timeout the reply is unfinished and has no status attribute, so `toInt()` yields the 0 that
  // means no answer.
  QTimer::singleShot(30000, &loop, &QEventLoop::quit);
  loop.exec();
  return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(),
          QUrl(QString::fromUtf8(reply->rawHeader("Location")))};
}

}  // namespace zovra::testing
