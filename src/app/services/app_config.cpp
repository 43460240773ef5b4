/*
 * Loads the application configuration into an AppConfig from a JSON file, optional per-section
 * files and environment variables. A single table of entries drives loading, the check of names
 * and the error messages. For each setting it gives the path in the file, the overriding
 * environment variable, a pointer to the field it fills and the form a text must take.
 * loadAppConfig reads the main file, replaces whole sections with files named by the environment
 * and rejects any name not in the table. It then applies each entry's file value and, after it,
 * its environment value, so the environment wins. Problems found are reported by throwing
 * AppConfigError with a message naming the entry or file.
 */
#include "app/services/app_config.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <variant>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace zovra::app {
namespace {

using TextField = std::string& (*)(AppConfig&);
using FlagField = bool& (*)(AppConfig&);
using MinutesField = std::chrono::milliseconds& (*)(AppConfig&);
using MegabytesField = std::size_t& (*)(AppConfig&);

// What a text entry must look like, besides being a text.
enum class Form {
  anyText,
  // An http or https address with a host name; empty for none.
  webAddress,
  // A host name or address and a port, as gRPC is given its target; empty for none.
  hostAndPort,
};

// One configuration entry: where it stands in the file, the environment variable that
// overrides it, the field it fills and, for a text, the form it must have.
struct Entry {
  // The chain of object keys from the root down to the value; the last key names the value, the
  // ones before it its sections.
  std::vector<const char*> path;
  const char* variable;
  // The alternative held decides how a value is parsed: TextField as a string, FlagField as true
  // or false, and the other two as numbers converted by minutes() or megabytes().
  std::variant<TextField, FlagField, MinutesField, MegabytesField> field;
  Form form = Form::anyText;
};

const std::vector<Entry>& entries() {
  // A function-local static, so the table is built once, on first use, and shared by every lookup
  // below.
  static const std::vector<Entry> table{
      {{"backend", "options", "apiKey"}, "ZOVRA_BACKEND_API_KEY",
       TextField([](AppConfig& c) -> std::string& { return c.backend.apiKey; })},
      {{"backend", "options", "appId"}, "ZOVRA_BACKEND_APP_ID",
       TextField([](AppConfig& c) -> std::string& { return c.backend.appId; })},
      {{"backend", "options", "messagingSenderId"}, "ZOVRA_BACKEND_MESSAGING_SENDER_ID",
       TextField([](AppConfig& c) -> std::string& { return c.backend.messagingSenderId; })},
      {{"backend", "options", "projectId"}, "ZOVRA_BACKEND_PROJECT_ID",
       TextField([](AppConfig& c) -> std::string& { return c.backend.projectId; })},
      {{"backend", "options", "authDomain"}, "ZOVRA_BACKEND_AUTH_DOMAIN",
       TextField([](AppConfig& c) -> std::string& { return c.backend.authDomain; })},
      {{"backend", "options", "storageBucket"}, "ZOVRA_BACKEND_STORAGE_BUCKET",
       TextField([](AppConfig& c) -> std::string& { return c.backend.storageBucket; })},
      {{"backend", "options", "measurementId"}, "ZOVRA_BACKEND_MEASUREMENT_ID",
       TextField([](AppConfig& c) -> std::string& { return c.backend.measurementId; })},
      {{"backend", "endpoints", "firestore"}, "ZOVRA_BACKEND_FIRESTORE",
       TextField([](AppConfig& c) -> std::string& { return c.backend.endpoints.firestore; }), Form::hostAndPort},
      {{"backend", "endpoints", "firestoreTls"}, "ZOVRA_BACKEND_FIRESTORE_TLS",
       FlagField([](AppConfig& c) -> bool& { return c.backend.endpoints.firestoreTls; })},
      {{"backend", "endpoints", "identityToolkit"}, "ZOVRA_BACKEND_IDENTITY_TOOLKIT",
       TextField([](AppConfig& c) -> std::string& { return c.backend.endpoints.identityToolkit; }), Form::webAddress},
      {{"backend", "endpoints", "secureToken"}, "ZOVRA_BACKEND_SECURE_TOKEN",
       TextField([](AppConfig& c) -> std::string& { return c.backend.endpoints.secureToken; }), Form::webAddress},
      {{"backend", "endpoints", "storage"}, "ZOVRA_BACKEND_STORAGE",
       TextField([](AppConfig& c) -> std::string& { return c.backend.endpoints.storage; }), Form::webAddress},
      {{"backend", "endpoints", "generativeAi"}, "ZOVRA_BACKEND_GENERATIVE_AI",
       TextField([](AppConfig& c) -> std::string& { return c.backend.endpoints.generativeAi; }), Form::webAddress},
      {{"signIn", "google", "clientId"}, "ZOVRA_GOOGLE_CLIENT_ID",
       TextField([](AppConfig& c) -> std::string& { return c.signIn.googleClientId; })},
      {{"signIn", "google", "clientSecret"}, "ZOVRA_GOOGLE_CLIENT_SECRET",
       TextField([](AppConfig& c) -> std::string& { return c.signIn.googleClientSecret; })},
      {{"signIn", "google", "authorizationEndpoint"}, "ZOVRA_GOOGLE_AUTHORIZATION_ENDPOINT",
       TextField([](AppConfig& c) -> std::string& { return c.signIn.googleAuthorizationEndpoint; }), Form::webAddress},
      {{"signIn", "google", "tokenEndpoint"}, "ZOVRA_GOOGLE_TOKEN_ENDPOINT",
       TextField([](AppConfig& c) -> std::string& { return c.signIn.googleTokenEndpoint; }), Form::webAddress},
      {{"signIn", "webPortal", "address"}, "ZOVRA_WEB_PORTAL_ADDRESS",
       TextField([](AppConfig& c) -> std::string& { return c.signIn.webPortalAddress; }), Form::webAddress},
      {{"signIn", "webPortal", "requireState"}, "ZOVRA_WEB_PORTAL_REQUIRE_STATE",
       FlagField([](AppConfig& c) -> bool& { return c.signIn.webPortalRequireState; })},
      {{"about", "websiteAddress"}, "ZOVRA_ABOUT_WEBSITE_ADDRESS",
       TextField([](AppConfig& c) -> std::string& { return c.about.websiteAddress; })},
      {{"about", "websiteDomain"}, "ZOVRA_ABOUT_WEBSITE_DOMAIN",
       TextField([](AppConfig& c) -> std::string& { return c.about.websiteDomain; })},
      {{"about", "copyrightLabel"}, "ZOVRA_ABOUT_COPYRIGHT_LABEL",
       TextField([](AppConfig& c) -> std::string& { return c.about.copyrightLabel; })},
      {{"about", "copyrightHolder"}, "ZOVRA_ABOUT_COPYRIGHT_HOLDER",
       TextField([](AppConfig& c) -> std::string& { return c.about.copyrightHolder; })},
      {{"modelService", "requestTimeLimitMinutes"}, "ZOVRA_MODEL_SERVICE_REQUEST_TIME_LIMIT_MINUTES",
       MinutesField([](AppConfig& c) -> std::chrono::milliseconds& { return c.modelService.requestTimeLimit; })},
      {{"modelService", "requestSizeLimitMegabytes"}, "ZOVRA_MODEL_SERVICE_REQUEST_SIZE_LIMIT_MEGABYTES",
       MegabytesField([](AppConfig& c) -> std::size_t& { return c.modelService.requestSizeLimit; })},
      {{"errorReporting", "dsn"}, "ZOVRA_ERROR_REPORTING_DSN",
       TextField([](AppConfig& c) -> std::string& { return c.errorReporting.dsn; })},
  };
  return table;
}

// Sections that an older setup keeps in a file of their own, named by these variables.
struct SectionFile {
  const char* section;
  const char* variable;
};
// Each named file's object replaces the whole section of that name in the main file; it is not
// merged with it.
constexpr SectionFile kSectionFiles[]{{"backend", "ZOVRA_BACKEND_CONFIG"}, {"signIn", "ZOVRA_SIGN_IN_CONFIG"}};

// A request limit beyond a day is a mistake, and would not fit the timer; one under a second
// ends every request before the model can answer, and is a slip of the decimal point.
constexpr double kMostMinutes = 24 * 60;
constexpr std::chrono::milliseconds kLeastTime{1000};

// A request of more than a gigabyte is a mistake; one under a kilobyte holds not even the
// instructions.
constexpr double kMostMegabytes = 1000;
constexpr long long kLeastBytes = 1000;

// Example: 0.5 becomes 500000 bytes, and 1000 is allowed while 1000.1 is not. 0.0004 rounds to 400
// bytes, under kLeastBytes, and throws. NaN and infinity fail the range test before any rounding.
std::size_t megabytes(double count, const std::string& name) {
  const bool inRange = std::isfinite(count) && count >= 0 && count <= kMostMegabytes;
  if (!inRange || std::llround(count * 1'000'000) < kLeastBytes)
    throw AppConfigError(name + " must be a number of megabytes from 0.001 (one kilobyte) to " +
                         std::to_string(static_cast<int>(kMostMegabytes)));
  return static_cast<std::size_t>(std::llround(count * 1'000'000));
}

// Example: 1.5 minutes become 90000 ms, and 1440 is the largest accepted. 0.01 minutes round to
// 600 ms, under kLeastTime, and throw.
std::chrono::milliseconds minutes(double count, const std::string& name) {
  const bool inRange = std::isfinite(count) && count >= 0 && count <= kMostMinutes;
  if (!inRange || std::llround(count * 60'000) < kLeastTime.count())
    throw AppConfigError(name + " must be a number of minutes from 1/60 (one second) to " +
                         std::to_string(static_cast<int>(kMostMinutes)));
  return std::chrono::milliseconds(std::llround(count * 60'000));
}

// StrictMode rejects text that QUrl would otherwise repair; a relative path or an address without
// a host fails the host check.
bool isWebAddress(const QString& text) {
  const QUrl address(text, QUrl::StrictMode);
  return address.isValid() && (address.scheme() == u"https" || address.scheme() == u"http") &&
         !address.host().isEmpty();
}

// The text is parsed as the authority of a grpc URL so that QUrl splits host and port.
// "firestore.googleapis.com:443" passes; a bare host fails because port() is -1 when no port is
// given, and "user@host:443" fails on its user info.
bool isHostAndPort(const QString& text) {
  QUrl target;
  target.setScheme(QStringLiteral("grpc"));
  target.setAuthority(text, QUrl::StrictMode);
  return target.isValid() && !target.host().isEmpty() && target.userInfo().isEmpty() && target.port() > 0;
}

// Throws when a text entry does not have its form; an empty text stands for none and passes.
void checkForm(const Entry& entry, const std::string& text, const std::string& name) {
  const QString value = QString::fromStdString(text);
  // An empty text passes every form, so a file or variable can clear an endpoint.
  if (value.isEmpty() || entry.form == Form::anyText) return;
  if (entry.form == Form::webAddress && !isWebAddress(value))
    throw AppConfigError(name + " must be an http or https address with a host name, such as https://example.com/v1");
  if (entry.form == Form::hostAndPort && !isHostAndPort(value))
    throw AppConfigError(name + " must be a host name and a port, such as firestore.googleapis.com:443");
}

std::string nameOf(const Entry& entry) {
  std::string name;
  // Example: the path {"backend", "options", "apiKey"} gives "backend.options.apiKey".
  for (const char* key : entry.path) name += (name.empty() ? "" : ".") + std::string(key);
  return name;
}

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

// The names a configuration may hold: each entry, and each section above one (true).
const std::map<std::string, bool>& knownNames() {
  // Example: the apiKey entry adds backend and backend.options as sections (true) and
  // backend.options.apiKey as an entry (false); entries that share sections set the same section
  // names to true again.
  static const std::map<std::string, bool> names = [] {
    std::map<std::string, bool> known;
    for (const Entry& entry : entries()) {
      std::string name;
      for (std::size_t depth = 0; depth < entry.path.size(); ++depth) {
        name += (name.empty() ? "" : ".") + std::string(entry.path[depth]);
        known[name] = depth + 1 < entry.path.size();
      }
    }
    return known;
  }();
  return names;
}

// A misspelt entry would be ignored and keep its default without a word: each name in the
// file must be one of the table's.
void collectUnknownNames(const QJsonObject& section, const std::string& prefix, std::vector<std::string>& unknown) {
  for (auto member = section.begin(); member != section.end(); ++member) {
    const std::string name = prefix + member.key().toStdString();
    const auto known = knownNames().find(name);
    if (known == knownNames().end()) {
      unknown.push_back(name);
    } else if (known->second && member.value().isObject()) {
      collectUnknownNames(member.value().toObject(), name + ".", unknown);
    }
  }
}

void refuseUnknownNames(const QJsonObject& root) {
  std::vector<std::string> unknown;
  collectUnknownNames(root, "", unknown);
  // All unknown names are collected before throwing, so one message lists every misspelling.
  if (unknown.empty()) return;
  throw AppConfigError((unknown.size() == 1 ? "The configuration entry " + unknown.front() + " is not one Zovra knows"
                                            : "The configuration entries " + joined(unknown) +
                                                  " are not ones Zovra knows") +
                       ": check the spelling against config/README.md");
}

QJsonObject readObject(const QString& path, const char* what) {
  QFile file(path);
  // Every failure names the file's path, since the main file and the section files are read by
  // this same function.
  if (!file.open(QIODevice::ReadOnly))
    throw AppConfigError(std::string("Cannot read the ") + what + " " + path.toStdString() + ": " +
                         file.errorString().toStdString());
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
  if (error.error != QJsonParseError::NoError)
    throw AppConfigError(std::string("The ") + what + " " + path.toStdString() +
                         " is not valid JSON: " + error.errorString().toStdString());
  if (!document.isObject())
    throw AppConfigError(std::string("The ") + what + " " + path.toStdString() + " is not a JSON object");
  return document.object();
}

// The entry's value in the file; undefined when it or a section above it is absent.
QJsonValue valueAt(const QJsonObject& root, const Entry& entry) {
  // Walks the path from the root. An absent or null section on the way makes the whole entry
  // absent. A section that is present but not an object throws, naming the path walked so far,
  // such as backend when backend is given as a text.
  QJsonValue value = root;
  std::string name;
  for (const char* key : entry.path) {
    if (value.isUndefined() || value.isNull()) return QJsonValue(QJsonValue::Undefined);
    if (!value.isObject()) throw AppConfigError("The configuration entry " + name + " must be an object");
    value = value.toObject().value(QLatin1String(key));
    name += (name.empty() ? "" : ".") + std::string(key);
  }
  return value;
}

void readFromFile(AppConfig& config, const Entry& entry, const QJsonValue& value) {
  const std::string name = "The configuration entry " + nameOf(entry);
  // A text entry must be a JSON string; a number or a flag is refused rather than converted.
  if (const auto* text = std::get_if<TextField>(&entry.field)) {
    if (!value.isString()) throw AppConfigError(name + " must be a text");
    checkForm(entry, value.toString().toStdString(), name);
    (*text)(config) = value.toString().toStdString();
  } else if (const auto* flag = std::get_if<FlagField>(&entry.field)) {
    if (!value.isBool()) throw AppConfigError(name + " must be true or false");
    (*flag)(config) = value.toBool();
  } else if (!value.isDouble()) {
    throw AppConfigError(name + " must be a number");
  } else if (const auto* size = std::get_if<MegabytesField>(&entry.field)) {
    (*size)(config) = megabytes(value.toDouble(), name);
  } else {
    std::get<MinutesField>(entry.field)(config) = minutes(value.toDouble(), name);
  }
}

// Unlike the file, every value here arrives as text and is parsed by the field kind; messages name
// the variable instead of the file path.
void readFromEnvironment(AppConfig& config, const Entry& entry, const QString& value) {
  const std::string name = entry.variable;
  if (const auto* text = std::get_if<TextField>(&entry.field)) {
    checkForm(entry, value.toStdString(), name);
    (*text)(config) = value.toStdString();
  } else if (const auto* flag = std::get_if<FlagField>(&entry.field)) {
    // Trimmed and lower-cased, so " TRUE " and "1" are true and "0" false; an empty or any other
    // value throws.
    const QString lowered = value.trimmed().toLower();
    if (lowered == u"true" || lowered == u"1") {
      (*flag)(config) = true;
    } else if (lowered == u"false" || lowered == u"0") {
      (*flag)(config) = false;
    } else {
      throw AppConfigError(name + " must be true or false");
    }
  } else if (const auto* size = std::get_if<MegabytesField>(&entry.field)) {
    bool isNumber = false;
    const double count = value.trimmed().toDouble(&isNumber);
    if (!isNumber) throw AppConfigError(name + " must be a number of megabytes");
    (*size)(config) = megabytes(count, name);
  } else {
    bool isNumber = false;
    const double count = value.trimmed().toDouble(&isNumber);
    if (!isNumber) throw AppConfigError(name + " must be a number of minutes");
    std::get<MinutesField>(entry.field)(config) = minutes(count, name);
  }
}

}  // namespace

QString defaultAppConfigPath(const QProcessEnvironment& environment) {
  const QString overridden = environment.value(QStringLiteral("ZOVRA_CONFIG"));
  // An empty ZOVRA_CONFIG counts as unset.
  if (!overridden.isEmpty()) return overridden;
  // Otherwise config/zovra.json in the directory of the executable, not in the working directory.
  return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("config/zovra.json"));
}

AppConfig loadAppConfig(const QString& path, const QProcessEnvironment& environment) {
  QJsonObject root = readObject(path, "configuration");
  for (const SectionFile& file : kSectionFiles) {
    const QString sectionPath = environment.value(QLatin1String(file.variable));
    // Assigned into root before the name check, so the section files are checked against the table
    // as well.
    if (!sectionPath.isEmpty()) root[QLatin1String(file.section)] = readObject(sectionPath, "configuration");
  }
  // Checked before any value is read, so a misspelt name fails the load even when every value is
  // valid.
  refuseUnknownNames(root);
  AppConfig config;
  for (const Entry& entry : entries()) {
    const QJsonValue value = valueAt(root, entry);
    // A null in the file counts as absent and leaves the default. The environment is applied after
    // it, so a variable that is set overrides the file even when empty: an empty variable clears a
    // text entry and fails a flag or number entry.
    if (!value.isUndefined() && !value.isNull()) readFromFile(config, entry, value);
    const QString variable = QLatin1String(entry.variable);
    if (environment.contains(variable)) readFromEnvironment(config, entry, environment.value(variable));
  }
  return config;
}

AppConfig loadAppConfig() { return loadAppConfig(defaultAppConfigPath()); }

void requireBackendOptions(const AppConfig& config, const QString& path) {
  std::vector<std::string> missing;
  for (const std::string& option : config.backend.missingOptions()) {
    const std::string name = "backend." + option;
    const auto entry = std::find_if(entries().begin(), entries().end(),
                                    [&name](const Entry& candidate) { return nameOf(candidate) == name; });
    // When the option's full name matches a table entry, its environment variable is shown in
    // parentheses so the user can set either; otherwise the bare name is listed.
    missing.push_back(entry == entries().end() ? name : name + " (" + entry->variable + ")");
  }
  if (missing.empty()) return;
  // The wording follows the count: one missing option reads "it" and "its environment variable",
  // several read "them" and "their environment variables".
  const bool one = missing.size() == 1;
  const std::string variables = one ? "its environment variable" : "their environment variables";
  throw AppConfigError("The configuration lacks " + joined(missing) + ": set " + (one ? "it" : "them") + " in " +
                       path.toStdString() + " or in " + variables + "; config/README.md describes each entry");
}

}  // namespace zovra::app
