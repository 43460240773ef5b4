/*
 * Serves the storage REST calls from an in-memory map. handleRequest first checks the optional
 * required token, which downloads skip. It then matches the still-encoded path against
 * /v0/b/{bucket}/o. A POST stores the body under its decoded name with a fresh download token, and
 * a GET answers with the object's metadata or, with alt=media and the matching token, its bytes.
 * Failures come back as JSON errors carrying their own status code, and every request is answered
 * here, so handleRequest returns true each time.
 */
#include "peers/storage_fake/storage_fake.h"

#include <stdexcept>

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>
#include <QUuid>

namespace zovra::testing {
namespace {

using StatusCode = QHttpServerResponder::StatusCode;

// The body repeats the status, e.g. Forbidden gives {"error":{"code":403,"message":"Permission
// denied."}}.
void answerError(QHttpServerResponder& responder, StatusCode status, const QString& message) {
  const QJsonObject error{{"code", static_cast<int>(status)}, {"message", message}};
  responder.write(QJsonDocument(QJsonObject{{"error", error}}), status);
}

// The size goes out as a string, and downloadTokens holds the object's single token.
QJsonObject metadata(const QString& bucket, const QString& path, const StorageFake::StoredObject& object) {
  return QJsonObject{{"name", path},
                     {"bucket", bucket},
                     {"contentType", QString::fromLatin1(object.contentType)},
                     {"size", QString::number(object.data.size())},
                     {"downloadTokens", object.downloadToken}};
}

}  // namespace

StorageFake::StorageFake(QString bucket) : _bucket(std::move(bucket)) {
  // Port 0 lets the system pick a free port; listen gives 0 when it fails, hence the throw.
  _port = listen(QHostAddress::LocalHost, 0);
  if (_port == 0) throw std::runtime_error("the storage fake cannot listen");
}

std::string StorageFake::baseUrl() const {
  return "http://127.0.0.1:" + std::to_string(_port);
}

bool StorageFake::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
  QHttpServerResponder responder = makeResponder(request, socket);
  const QUrlQuery query(request.url());
  // A download address opens its object by its token alone; every other call needs the user.
  const bool download = query.queryItemValue(QStringLiteral("alt")) == u"media";
  // The header must equal "Firebase " plus the token exactly; until requireIdToken is called, any
  // header or none passes.
  if (_requiredToken && !download && request.value("Authorization") != "Firebase " + *_requiredToken) {
    answerError(responder, StatusCode::Forbidden, QStringLiteral("Permission denied."));
    return true;
  }
  // The object path travels as one percent-encoded segment: split before decoding.
  const QString rawPath = request.url().path(QUrl::FullyEncoded);
  const QString prefix = QStringLiteral("/v0/b/") + _bucket + QStringLiteral("/o");
  // A path under another bucket, or none at all, gets 404.
  if (!rawPath.startsWith(prefix)) {
    answerError(responder, StatusCode::NotFound, QStringLiteral("Not Found."));
    return true;
  }
  if (request.method() == QHttpServerRequest::Method::Post && rawPath == prefix) {
    // Uploads hit the bare prefix, and the name is decoded from the query, e.g. name=notes%2Fa.wav
    // stores "notes/a.wav".
    const QString name = query.queryItemValue(QStringLiteral("name"), QUrl::FullyDecoded);
    if (name.isEmpty()) {
      answerError(responder, StatusCode::BadRequest, QStringLiteral("Invalid object name."));
      return true;
    }
    if (_refusedNames.contains(name)) {
      answerError(responder, StatusCode::Forbidden, QStringLiteral("Permission denied."));
      return true;
    }
    // Re-uploading a name replaces the object and mints a new token, so earlier download addresses
    // get 403.
    StoredObject object{request.body(), request.value("Content-Type"), QUuid::createUuid().toString(QUuid::WithoutBraces)};
    _objects[name] = object;
    responder.write(QJsonDocument(metadata(_bucket, name, object)));
    return true;
  }
  if (request.method() == QHttpServerRequest::Method::Get && rawPath.startsWith(prefix + u'/')) {
    // e.g. /v0/b/B/o/notes%2Fa.wav: the part after the slash, "notes%2Fa.wav", decodes to
    // "notes/a.wav", the key the upload used.
    const QString name = QUrl::fromPercentEncoding(rawPath.mid(prefix.size() + 1).toLatin1());
    const auto found = _objects.find(name);
    if (found == _objects.end()) {
      answerError(responder, StatusCode::NotFound, QStringLiteral("Not Found."));
      return true;
    }
    if (!download) {
      responder.write(QJsonDocument(metadata(_bucket, name, found->second)));
    } else if (query.queryItemValue(QStringLiteral("token")) == found->second.downloadToken) {
      responder.write(found->second.data, found->second.contentType);
    } else {
      answerError(responder, StatusCode::Forbidden, QStringLiteral("Permission denied."));
    }
    return true;
  }
  // Anything else, such as DELETE or a GET on the bare prefix, gets 400.
  answerError(responder, StatusCode::BadRequest, QStringLiteral("Unsupported request."));
  return true;
}

void StorageFake::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
  QHttpServerResponder responder = makeResponder(request, socket);
  answerError(responder, StatusCode::NotFound, QStringLiteral("Not Found."));
}

}  // namespace zovra::testing
