/*
 * Reads the appcast from the web portal and hands its body to parseAppcast. updateFeedSettings
 * derives the feed address from the configured portal address. fetchDsnAndLatestVersion checks
 * that address, issues a GET and races the reply against a time limit and a size limit; both
 * limits abort the reply on a later event-loop turn. Each failure is thrown, caught at the end,
 * printed, and turned into an empty FeedResult.
 */
#include "app/services/update/update_feed.h"

#include <exception>
#include <stdexcept>

#include <QHostAddress>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QCoro/QCoroNetworkReply>

#include "app/services/update/portable_detector.h"
#include "async/scheduler.h"
#include "console/console.h"

namespace zovra::app {
namespace {

class FeedRequestError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::string networkErrorName(QNetworkReply::NetworkError error) {
  const char* name = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error);
  return name ? name : "UnknownNetworkError";
}

}  // namespace

UpdateFeedSettings updateFeedSettings(const AppConfig& config) {
  // Trailing slashes are removed first, so "portal/" gives the feed "portal/appcast.xml" and not a
  // double slash.
  std::string portal = config.signIn.webPortalAddress;
  while (!portal.empty() && portal.back() == '/') portal.pop_back();
  return {portal + "/appcast.xml", portal};
}

bool isSecureFeedAddress(const QUrl& address) {
  // An address with no host is refused whatever its scheme.
  if (!address.isValid() || address.host().isEmpty()) return false;
  if (address.scheme() == u"https") return true;
  if (address.scheme() != u"http") return false;
  const QString host = address.host();
  // A host name other than "localhost" does not parse as an address, so QHostAddress reports it as
  // not loopback and it is refused.
  return host == u"localhost" || QHostAddress(host).isLoopback();
}

QCoro::Task<FeedResult> fetchDsnAndLatestVersion(UpdateFeedSettings settings,
                                                 std::shared_ptr<const PortableDetector> detector) {
  try {
    if (settings.webPortalAddress.empty()) {
      throw FeedRequestError(
          "no web portal address is configured (signIn.webPortal.address or ZOVRA_WEB_PORTAL_ADDRESS), so there is "
          "no update feed to read");
    }
    const QUrl address(QString::fromStdString(settings.feedAddress));
    if (!isSecureFeedAddress(address)) {
      throw FeedRequestError("the update feed address is not an HTTPS address: \"" + settings.feedAddress + "\"");
    }
    // The manager and the reply live in the coroutine frame across the await; the reply, declared
    // later, is deleted before the manager.
    QNetworkAccessManager network;
    std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(address)));
    bool timedOut = false;
    bool tooLarge = false;
    // The reply is aborted on a later turn: finishing it inside a callback of its own or of the
    // timer would resume this coroutine there.
    const auto abortLater = [target = reply.get()] {
      QMetaObject::invokeMethod(target, &QNetworkReply::abort, Qt::QueuedConnection);
    };
    // The flag is read after the await to tell a timeout from other aborts.
    const async::Timer limit = async::scheduler().callAfter(kUpdateFeedTimeLimit, [&timedOut, abortLater] {
      timedOut = true;
      abortLater();
    });
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, reply.get(),
                     [&tooLarge, abortLater](qint64 received, qint64 total) {
                       // Aborts once either the bytes received or the announced total passes the
                       // limit; an unknown total of -1 never triggers it. The flag keeps a second
                       // abort from being queued.
                       if (tooLarge || (received <= kLargestUpdateFeed && total <= kLargestUpdateFeed)) return;
                       tooLarge = true;
                       abortLater();
                     });
    auto finished = qCoro(reply.get()).waitForFinished();
    co_await finished;
    if (timedOut) {
      throw FeedRequestError("the update feed did not arrive within " + std::to_string(kUpdateFeedTimeLimit.count()) +
                             " s");
    }
    if (tooLarge) {
      throw FeedRequestError("the update feed is larger than " + std::to_string(kLargestUpdateFeed) + " bytes");
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Status 0 means no HTTP answer arrived at all, e.g. a refused connection or a failed TLS
    // handshake; the reason is the Qt error name.
    if (status == 0) throw FeedRequestError("no answer from the update feed (" + networkErrorName(reply->error()) + ")");
    // Any HTTP answer other than 200, such as 404, gives the empty result without printing.
    if (status != 200) co_return FeedResult{};
    // A 200 whose body broke off still carries a network error and is refused rather than half
    // parsed.
    if (reply->error() != QNetworkReply::NoError) {
      throw FeedRequestError("the update feed was cut off (" + networkErrorName(reply->error()) + ")");
    }
    const QByteArray body = reply->readAll();
    co_return parseAppcast(body, detector->isPortable(), settings.webPortalAddress);
  } catch (const std::exception& error) {
    console::printLine(std::string("Failed to fetch appcast: ") + error.what());
  }
  co_return FeedResult{};
}

}  // namespace zovra::app
