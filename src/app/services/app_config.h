#pragma once

#include <chrono>
#include <cstddef>
#include <stdexcept>
#include <string>

#include <QProcessEnvironment>
#include <QString>

#include "backend/core/backend_options.h"

namespace zovra::app {

// The configuration cannot be read or holds an unusable entry; names the file or the entry,
// never a value.
class AppConfigError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// How users sign in: the desktop OAuth client that Google issued for the application, Google's
// endpoints and the web portal's base address.
struct SignInSettings {
  std::string googleClientId;
  std::string googleClientSecret;
  std::string googleAuthorizationEndpoint = "https://accounts.google.com/o/oauth2/v2/auth";
  std::string googleTokenEndpoint = "https://oauth2.googleapis.com/token";
  std::string webPortalAddress;
  // The portal's callback counts only with the state sent along to the portal: for a portal
  // that echoes it.
  bool webPortalRequireState = false;

  bool operator==(const SignInSettings&) const = default;
};

// The maker as the About tab of the settings dialog shows it: the website's root page (opened
// in the browser), its domain name as the row reads it, and the copyright notice.
struct AboutSettings {
  std::string websiteAddress = "https://zovra.com";
  std::string websiteDomain = "zovra.com";
  std::string copyrightLabel = "Copyright";
  std::string copyrightHolder = "© 2026 Zovra Health";

  bool operator==(const AboutSettings&) const = default;
};

// The generative model service; where it is reached is among the backend's endpoints.
struct ModelServiceSettings {
  // How long one request may take in all: the reply to a long consultation's audio takes
  // minutes, a request that never ends would hold its chat for the rest of the run.
  std::chrono::milliseconds requestTimeLimit = std::chrono::minutes(5);
  // The largest request body, in bytes: each message of a patient's chat carries the whole
  // conversation, recordings included, and the service refuses requests past its limit.
  std::size_t requestSizeLimit = 20'000'000;

  bool operator==(const ModelServiceSettings&) const = default;
};

// The error-reporting service.
struct ErrorReportingSettings {
  // The built-in DSN, used when the update feed names none. Empty: no reports.
  std::string dsn;

  bool operator==(const ErrorReportingSettings&) const = default;
};

// Everything the application reads from configuration, once, at start.
struct AppConfig {
  backend::BackendOptions backend;
  SignInSettings signIn;
  AboutSettings about;
  ModelServiceSettings modelService;
  ErrorReportingSettings errorReporting;

  bool operator==(const AppConfig&) const = default;
};

// $ZOVRA_CONFIG when set, else config/zovra.json beside the executable.
QString defaultAppConfigPath(const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

// Reads the configuration file, then lets the environment override single entries (each has
// its own variable, e.g. ZOVRA_BACKEND_API_KEY, ZOVRA_GOOGLE_CLIENT_SECRET; see
// config/README.md), so that no secret needs to be written into a file. Absent entries keep
// their defaults. Throws AppConfigError for an entry it does not know, a value of the wrong
// type or form (addresses are checked), or a limit out of its range.
AppConfig loadAppConfig(const QString& path,
                        const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

// The configuration at the default place with the process's environment.
AppConfig loadAppConfig();

// Throws AppConfigError naming, all at once, every backend option that the application cannot
// start without and that is empty, each with its environment variable, and `path`, the file
// that could hold them.
void requireBackendOptions(const AppConfig& config, const QString& path);

}  // namespace zovra::app
