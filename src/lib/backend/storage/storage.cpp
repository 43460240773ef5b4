/*
 * A client for the storage REST API: object addresses are baseUrl/v0/b/<bucket>/o/<path>. Each
 * request gets an Authorization header when the ID token provider yields a token. An upload POSTs
 * the bytes with the object path in the name query. A download address is built from the object's
 * metadata and its first download token. Non-OK answers become StorageError through
 * storageErrorFrom. Storage wraps one shared client and hands out references bound to it.
 */
#include "backend/storage/storage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>

#include "backend/core/backend_error.h"
#include "backend/storage/storage_client.h"

namespace zovra::backend {
namespace {

QString encodedSegment(const std::string& text) {
  // toPercentEncoding leaves only unreserved characters as they are: "images/a b.png" becomes
  // "images%2Fa%20b.png".
  return QString::fromLatin1(QByteArray::fromStdString(text).toPercentEncoding());
}

StorageError storageErrorFrom(const HttpResponse& response) {
  // No HTTP answer at all maps to Unavailable and carries the transport's error text.
  if (!response.answered()) {
    return StorageError(ErrorCode::Unavailable, "retry-limit-exceeded",
                        "The storage service could not be reached (" + response.transportError.toStdString() + ")");
  }
  const QJsonObject error = response.json().value(QLatin1String("error")).toObject();
  std::string message = error.value(QLatin1String("message")).toString().toStdString();
  // Without a message in the error body, the status is quoted instead, as in "status 403".
  if (message.empty()) message = "The storage service answered with status " + std::to_string(response.status);
  return StorageError(errorCodeFromHttpStatus(response.status), {}, message);
}

StorageMetadata metadataFrom(const QJsonObject& json) {
  return StorageMetadata{json.value(QLatin1String("bucket")).toString().toStdString(),
                         json.value(QLatin1String("name")).toString().toStdString(),
                         json.value(QLatin1String("contentType")).toString().toStdString(),
                         json.value(QLatin1String("size")).toVariant().toLongLong()};
}

}  // namespace

StorageClient::StorageClient(StorageSettings settings, IdTokenProvider idToken)
    : _settings(std::move(settings)), _idToken(std::move(idToken)) {}

QUrl StorageClient::objectUrl(const std::string& path) const {
  // The object path is one URL segment: its slashes are percent-encoded.
  return QUrl(QString::fromStdString(_settings.baseUrl) + QStringLiteral("/v0/b/") + encodedSegment(_settings.bucket) + QStringLiteral("/o/") +
                  encodedSegment(path),
              QUrl::StrictMode);
}

QCoro::Task<QNetworkRequest> StorageClient::authorized(QUrl url) {
  QNetworkRequest request(url);
  // Without a provider, or when it yields no token, the request goes out without credentials.
  if (_idToken) {
    if (const auto token = co_await _idToken()) {
      request.setRawHeader("Authorization", QByteArray("Firebase ") + QByteArray::fromStdString(*token));
    }
  }
  co_return request;
}

QCoro::Task<StorageMetadata> StorageClient::upload(std::string path, QByteArray data, std::string contentType) {
  QUrl url(QString::fromStdString(_settings.baseUrl) + QStringLiteral("/v0/b/") + encodedSegment(_settings.bucket) + QStringLiteral("/o"),
           QUrl::StrictMode);
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("name"), encodedSegment(path));
  url.setQuery(query);
  QNetworkRequest request = co_await authorized(url);
  // The content type is taken from the caller unchanged.
  request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray::fromStdString(contentType));
  const HttpResponse response = co_await exchange(_network, request, "POST", data);
  if (!response.ok()) throw storageErrorFrom(response);
  co_return metadataFrom(response.json());
}

QCoro::Task<std::string> StorageClient::downloadUrl(std::string path) {
  const QUrl url = objectUrl(path);
  const QNetworkRequest request = co_await authorized(url);
  const HttpResponse response = co_await exchange(_network, request, "GET");
  if (!response.ok()) throw storageErrorFrom(response);
  // The object's download tokens, comma-separated; any of them opens the object.
  const QString tokens = response.json().value(QLatin1String("downloadTokens")).toString();
  // Only the first token is used: "abc, def" gives "abc".
  const QString token = tokens.section(u',', 0, 0).trimmed();
  if (token.isEmpty()) {
    throw StorageError(ErrorCode::NotFound, "no-download-url", "The object \"" + path + "\" has no download address");
  }
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("alt"), QStringLiteral("media"));
  query.addQueryItem(QStringLiteral("token"), encodedSegment(token.toStdString()));
  QUrl address = url;
  // The download address is the object's metadata address with alt=media and the token as its
  // query.
  address.setQuery(query);
  co_return address.toString(QUrl::FullyEncoded).toStdString();
}

Storage::Storage(StorageSettings settings, IdTokenProvider idToken)
    : _client(std::make_shared<StorageClient>(std::move(settings), std::move(idToken))) {}

StorageReference Storage::ref(const std::string& path) const {
  return StorageReference(_client, path);
}

}  // namespace zovra::backend
