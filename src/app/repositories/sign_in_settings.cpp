/*
 * Loads the sign-in settings from a JSON file and then lets environment variables override each
 * entry. One table of five rows drives both reads, each row holding a section, a key and a pointer
 * to the SignInSettings field, so both reads cover the same five fields.
 */
#include "app/repositories/sign_in_settings.h"

#include <array>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>

namespace zovra::app {
namespace {

struct Entry {
  const char* section;
  const char* key;
  std::string SignInSettings::*field;
};

constexpr std::array<Entry, 5> kEntries{{
    {"google", "clientId", &SignInSettings::googleClientId},
    {"google", "clientSecret", &SignInSettings::googleClientSecret},
    {"google", "authorizationEndpoint", &SignInSettings::googleAuthorizationEndpoint},
    {"google", "tokenEndpoint", &SignInSettings::googleTokenEndpoint},
    {"webPortal", "address", &SignInSettings::webPortalAddress},
}};

// Puts an underscore before each capital and upper-cases every letter: "clientId" gives CLIENT_ID,
// and "webPortal" gives WEB_PORTAL.
QString upperSnake(const char* name) {
  QString snake;
  for (const QChar c : QString::fromLatin1(name)) {
    if (c.isUpper()) snake += u'_';
    snake += c.toUpper();
  }
  return snake;
}

// google.clientId -> ZOVRA_GOOGLE_CLIENT_ID
QString environmentName(const Entry& entry) {
  return QStringLiteral("ZOVRA_") + upperSnake(entry.section) + u'_' + upperSnake(entry.key);
}

}  // namespace

SignInSettings SignInSettings::fromJson(const QJsonObject& json) {
  SignInSettings settings;
  for (const Entry& entry : kEntries) {
    // A missing section turns into an empty object, so its keys read as undefined and keep their
    // defaults.
    const QJsonValue value = json.value(QLatin1String(entry.section)).toObject().value(QLatin1String(entry.key));
    if (value.isUndefined() || value.isNull()) continue;
    // The message names the entry, not the value, so a secret in the wrong shape is never quoted
    // in the error.
    if (!value.isString())
      throw SignInSettingsError(std::string("The sign-in setting ") + entry.section + "." + entry.key +
                                " must be a text");
    settings.*entry.field = value.toString().toStdString();
  }
  return settings;
}

QString defaultSignInConfigPath(const QProcessEnvironment& environment) {
  const QString overridden = environment.value(QStringLiteral("ZOVRA_SIGN_IN_CONFIG"));
  // An empty variable counts as unset.
  if (!overridden.isEmpty()) return overridden;
  return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("config/sign_in.json"));
}

SignInSettings loadSignInSettings(const QString& path, const QProcessEnvironment& environment) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw SignInSettingsError("Cannot read the sign-in configuration " + path.toStdString() + ": " +
                              file.errorString().toStdString());
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
  if (error.error != QJsonParseError::NoError)
    throw SignInSettingsError("The sign-in configuration " + path.toStdString() + " is not valid JSON: " +
                              error.errorString().toStdString());
  // A top-level array parses without error but is refused here.
  if (!document.isObject())
    throw SignInSettingsError("The sign-in configuration " + path.toStdString() + " is not a JSON object");
  SignInSettings settings = SignInSettings::fromJson(document.object());
  for (const Entry& entry : kEntries) {
    const QString name = environmentName(entry);
    // Whether the variable is present, not whether it holds a value, decides: a variable set to an
    // empty text replaces the file's entry with an empty string.
    if (environment.contains(name)) settings.*entry.field = environment.value(name).toStdString();
  }
  return settings;
}

}  // namespace zovra::app
