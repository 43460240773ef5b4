/*
 * Converts a CredentialRecord to and from compact JSON under the keys access_token, id_token and
 * refresh_token, so the record can be kept as text in the credential store and read back.
 */
#include "desktop_sign_in/credential_record.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace zovra::desktop_sign_in {

namespace {

const QString kAccessToken = QStringLiteral("access_token");
const QString kIdToken = QStringLiteral("id_token");
const QString kRefreshToken = QStringLiteral("refresh_token");

}  // namespace

std::string CredentialRecord::toJson() const {
  QJsonObject object{{kAccessToken, QString::fromStdString(accessToken)}, {kIdToken, QString::fromStdString(idToken)}};
  // An absent refresh token leaves its key out rather than writing an empty string, so fromJson
  // reads it back as none.
  if (refreshToken) object.insert(kRefreshToken, QString::fromStdString(*refreshToken));
  return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

std::optional<CredentialRecord> CredentialRecord::fromJson(const std::string& text) {
  const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text));
  if (!document.isObject()) return std::nullopt;
  const QJsonObject object = document.object();
  const QString access = object.value(kAccessToken).toString();
  const QString id = object.value(kIdToken).toString();
  // A missing key, a value that is not a string and an empty string all read as empty here, so any
  // of them makes the text no record.
  if (access.isEmpty() || id.isEmpty()) return std::nullopt;
  CredentialRecord record{access.toStdString(), id.toStdString(), std::nullopt};
  // Only a string value counts; any other type under this key leaves the refresh token none.
  if (object.value(kRefreshToken).isString())
    record.refreshToken = object.value(kRefreshToken).toString().toStdString();
  return record;
}

}  // namespace zovra::desktop_sign_in
