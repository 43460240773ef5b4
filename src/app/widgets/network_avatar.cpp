/*
 * Fetches each picture address once per run into a process-wide cache and paints the picture
 * cropped to a circle, or a person glyph when there is none. setAddress asks the cache for an
 * entry, which starts the download if the address is new. The entry records the requesting widgets
 * and repaints them when the download ends; painting only reads the cache. Failed and non-web
 * addresses stay as finished entries with a null picture and are not tried again.
 */
#include "app/widgets/network_avatar.h"

#include <map>
#include <memory>
#include <vector>

#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QUrl>

#include "app/widgets/icons.h"
#include "app/widgets/theme.h"

namespace zovra::app {
namespace {

// A photo larger than this is not a photo of a user.
constexpr qint64 kMaximumBytes = 5 * 1024 * 1024;

struct CachedPicture {
  bool finished = false;
  QPixmap picture;  // null when it could not be loaded
  // QPointer, so a widget destroyed during the download is skipped instead of updated.
  std::vector<QPointer<QWidget>> waiting;
};

std::map<QString, std::shared_ptr<CachedPicture>>& cache() {
  static std::map<QString, std::shared_ptr<CachedPicture>> pictures;
  return pictures;
}

QNetworkAccessManager& network() {
  // Created on first use and never deleted, so it lasts for the whole run.
  static QNetworkAccessManager* manager = new QNetworkAccessManager();
  return *manager;
}

bool fetchable(const QUrl& url) {
  return url.isValid() && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http")) &&
         !url.host().isEmpty();
}

void finish(const std::shared_ptr<CachedPicture>& entry, QPixmap picture) {
  entry->finished = true;
  entry->picture = std::move(picture);
  for (const auto& widget : entry->waiting) {
    if (widget) widget->update();
  }
  entry->waiting.clear();
}

std::shared_ptr<CachedPicture> pictureFor(const QString& address, QWidget* requester) {
  auto& pictures = cache();
  auto found = pictures.find(address);
  if (found != pictures.end()) {
    // A finished entry needs no waiter, since the caller can paint it at once.
    if (!found->second->finished) found->second->waiting.emplace_back(requester);
    return found->second;
  }
  auto entry = std::make_shared<CachedPicture>();
  pictures.emplace(address, entry);
  const QUrl url(address);
  // An invalid or non-web address is finished at once with no picture, and no request is made.
  if (!fetchable(url)) {
    entry->finished = true;
    return entry;
  }
  entry->waiting.emplace_back(requester);
  QNetworkReply* reply = network().get(QNetworkRequest(url));
  QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
    // Once more than 5 MiB has arrived the download is aborted. The reply then finishes with an
    // error, and the entry stays without a picture.
    if (received > kMaximumBytes) reply->abort();
  });
  QObject::connect(reply, &QNetworkReply::finished, reply, [reply, entry] {
    // deleteLater, because the reply is still emitting its own signal.
    reply->deleteLater();
    QImage image;
    // Data that is not an image leaves the QImage null, which also ends as no picture.
    if (reply->error() == QNetworkReply::NoError) image.loadFromData(reply->readAll());
    finish(entry, image.isNull() ? QPixmap() : QPixmap::fromImage(image));
  });
  return entry;
}

}  // namespace

NetworkAvatar::NetworkAvatar(int size, QWidget* parent) : QWidget(parent), _size(size) { setFixedSize(size, size); }

void NetworkAvatar::setAddress(const QString& address) {
  if (address == _address) return;
  _address = address;
  // Registers this widget as waiting, or starts the download. The entry returned is not kept,
  // because the cache holds it.
  if (!_address.isEmpty()) pictureFor(_address, this);
  update();
}

bool NetworkAvatar::showsPicture() const {
  if (_address.isEmpty()) return false;
  const auto found = cache().find(_address);
  return found != cache().end() && found->second->finished && !found->second->picture.isNull();
}

void NetworkAvatar::paintEvent(QPaintEvent*) {
  const Theme& theme = Theme::current();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  QPainterPath circle;
  circle.addEllipse(QRectF(rect()));
  if (showsPicture()) {
    const QPixmap& picture = cache().at(_address)->picture;
    // Fill the circle, cropping the longer side.
    const QSize scaled = picture.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
    // Centred so that the overflow is split evenly: a 200×100 picture in a 40 px avatar scales to
    // 80×40 and starts at x = −20.
    const QRect target(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
    painter.setClipPath(circle);
    painter.drawPixmap(target, picture);
    return;
  }
  painter.fillPath(circle, theme.primaryContainer);
  // The glyph is three fifths of the avatar: 40 px gives 24 px.
  const int iconSize = _size * 3 / 5;
  painter.setFont(iconFont(iconSize));
  painter.setPen(theme.primary);
  painter.drawText(rect(), Qt::AlignCenter, iconGlyph(Icon::person));
}

}  // namespace zovra::app
