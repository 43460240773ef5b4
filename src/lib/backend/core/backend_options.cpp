#include "backend/core/backend_options.h"

#include <functional>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include "backend/core/backend_error.h"

namespace zovra::backend {
namespace {

struct TextEntry {
  const char* section;
  const char* key;
  std::string BackendOptions::*field = nullptr;
  std::string BackendEndpoints::*endpoint = nullptr;
};

const std::vector<TextEntry>& textEntries() {
  static const std::vector<TextEntry> entries{
      {"options", "apiKey", &BackendOptions::apiKey},
      {"options", "appId", &BackendOptions::appId},
      {"options", "messagingSenderId", &BackendOptions::messagingSenderId},
      {"options", "projectId", &BackendOptions::projectId},
      {"options", "authDomain", &BackendOptions::authDomain},
      {"options", "storageBucket", &BackendOptions::storageBucket},
      {"options", "measurementId", &BackendOptions::measurementId},
      {"endpoints", "firestore", nullptr, &BackendEndpoints::firestore},
      {"endpoints", "identityToolkit", nullptr, &BackendEndpoints::identityToolkit},
      {"endpoints", "secureToken", nullptr, &BackendEndpoints::secureToken},
      {"endpoints", "storage", nullptr, &BackendEndpoints::storage},
      {"endpoints", "generativeAi", nullptr, &BackendEndpoints::generativeAi},
  };
  return entries;
}

constexpr const char* kTlsKey = "firestoreTls";

std::string& textOf(BackendOptions& options, const TextEntry& entry) {
  return entry.field ? options.*entry.field : options.endpoints.*entry.endpoint;
}

const std::string& textOf(const BackendOptions& options, const TextEntry& entry) {
  return entry.field ? options.*entry.field : options.endpoints.*entry.endpoint;
}

[[noreturn]] void invalid(const std::string& message) {
  throw CoreError(ErrorCode::InvalidArgument, "invalid-config", message);
}

// apiKey -> ZOVRA_BACKEND_API_KEY
QString environmentName(const char* key) {
  QString name = QStringLiteral("ZOVRA_BACKEND_");
  for (const QChar c : QString::fromLatin1(key)) {
    if (c.isUpper()) name += u'_';
    name += c.toUpper();
  }
  return name;
}

bool parseFlag(const QString& text, const QString& name) {
  const QString lowered = text.trimmed().toLower();
  if (lowered == u"true" || lowered == u"1") return true;
  if (lowered == u"false" || lowered == u"0") return false;
  invalid(name.toStdString() + " must be true or false");
}

}  // namespace

BackendOptions BackendOptions::fromJson(const QJsonObject& json) {
  BackendOptions options;
  for (const auto& entry : textEntries()) {
    const QJsonValue value = json.value(QLatin1String(entry.section)).toObject().value(QLatin1String(entry.key));
    if (value.isUndefined() || value.isNull()) continue;
    if (!value.isString()) invalid(std::string(entry.section) + "." + entry.key + " must be a text");
    textOf(options, entry) = value.toString().toStdString();
  }
  const QJsonValue tls = json.value(QLatin1String("endpoints")).toObject().value(QLatin1String(kTlsKey));
  if (!tls.isUndefined() && !tls.isNull()) {
    if (!tls.isBool()) invalid(std::string("endpoints.") + kTlsKey + " must be true or false");
    options.endpoints.firestoreTls = tls.toBool();
  }
  return options;
}

void BackendOptions::validate() const {
  for (const char* required : {"apiKey", "appId", "projectId", "firestore", "identityToolkit", "secureToken", "storage"}) {
    for (const auto& entry : textEntries()) {
      if (std::string(entry.key) != required || !textOf(*this, entry).empty()) continue;
      invalid(std::string("The backend option ") + entry.section + "." + entry.key + " is empty: set it in " +
              "config/backend.json or in " + environmentName(entry.key).toStdString());
    }
  }
}

QString defaultBackendConfigPath(const QProcessEnvironment& environment) {
  const QString overridden = environment.value(QStringLiteral("ZOVRA_BACKEND_CONFIG"));
  if (!overridden.isEmpty()) return overridden;
  return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("config/backend.json"));
}

BackendOptions loadBackendOptions(const QString& path, const QProcessEnvironment& environment) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    invalid("Cannot read the backend configuration " + path.toStdString() + ": " + file.errorString().toStdString());
  }
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) {
    invalid("The backend configuration " + path.toStdString() + " is not a JSON object: " +
            error.errorString().toStdString());
  }
  BackendOptions options = BackendOptions::fromJson(document.object());
  for (const auto& entry : textEntries()) {
    const QString name = environmentName(entry.key);
    if (environment.contains(name)) textOf(options, entry) = environment.value(name).toStdString();
  }
  const QString tlsName = environmentName(kTlsKey);
  if (environment.contains(tlsName)) options.endpoints.firestoreTls = parseFlag(environment.value(tlsName), tlsName);
  return options;
}

}  // namespace zovra::backend
