#pragma once

#include <stdexcept>
#include <string>

#include <QJsonObject>
#include <QProcessEnvironment>
#include <QString>

namespace zovra::app {

// The sign-in configuration could not be read; names the file or the entry, never a value.
class SignInSettingsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// How users sign in: the desktop OAuth client that Google issued for the application, Google's
// endpoints and the web portal's base address. Read at start from configuration.
struct SignInSettings {
  std::string googleClientId;
  std::string googleClientSecret;
  std::string googleAuthorizationEndpoint = "https://accounts.google.com/o/oauth2/v2/auth";
  std::string googleTokenEndpoint = "https://oauth2.googleapis.com/token";
  std::string webPortalAddress;

  bool operator==(const SignInSettings&) const = default;

  // The "google" and "webPortal" objects of a configuration; absent entries keep their defaults.
  // Throws SignInSettingsError when an entry is not a text.
  static SignInSettings fromJson(const QJsonObject& json);
};

// $ZOVRA_SIGN_IN_CONFIG when set, else config/sign_in.json beside the executable.
QString defaultSignInConfigPath(const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

// Reads the settings from a configuration file, then lets the environment override any entry
// (ZOVRA_GOOGLE_CLIENT_ID, ZOVRA_GOOGLE_CLIENT_SECRET, ZOVRA_WEB_PORTAL_ADDRESS, ...), so that
// the client secret need not be written into a file. Throws SignInSettingsError when the file
// cannot be read or parsed.
SignInSettings loadSignInSettings(const QString& path,
                                  const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

}  // namespace zovra::app
