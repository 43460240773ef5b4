/*
 * Checks loading of the app configuration from a JSON file plus environment overrides. The fixture
 * writes JSON into a temporary folder, and failure() returns an AppConfigError's message or
 * records a failure if the load succeeds. The tests check the shipped file's defaults, overrides
 * of single entries and of whole sections through a separate file, how the default path is found,
 * error messages for bad input, and appConfigProvider's need for an override.
 */
#include <chrono>
#include <string>
#include <vector>

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/services/app_config.h"
#include "app/services/app_config_provider.h"
#include "state/container.h"
#include "state/state_error.h"

// The one configuration: the shipped file, the environment's overrides under the names that
// setups already use, and clear errors that never quote a value.
namespace zovra::app {
namespace {

using namespace std::chrono_literals;

// Each test gets its own temporary folder, which is removed with the fixture.
class AppConfigTest : public ::testing::Test {
 protected:
  // Truncating lets a table loop reuse one file name for each row.
  QString write(const QString& name, const QByteArray& content) const {
    const QString path = folder.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    return path;
  }

  // Only AppConfigError is caught; any other exception propagates and fails the test.
  std::string failure(const QString& path, const QProcessEnvironment& environment = {}) const {
    try {
      loadAppConfig(path, environment);
    } catch (const AppConfigError& error) {
      return error.what();
    }
    // Reached only when loading succeeded, which here is itself a failure; the empty message then
    // fails the caller's find checks too.
    ADD_FAILURE() << "loaded";
    return {};
  }

  QTemporaryDir folder;
};

TEST_F(AppConfigTest, TheShippedFileNamesTheHostedServicesAndHoldsNoSecret) {
  // ZOVRA_CONFIG_FILE is supplied at build time as the path of the shipped file; an empty
  // environment keeps every value from that file.
  const AppConfig shipped = loadAppConfig(ZOVRA_CONFIG_FILE, {});
  EXPECT_EQ(shipped.backend.endpoints.firestore, "firestore.googleapis.com:443");
  EXPECT_TRUE(shipped.backend.endpoints.firestoreTls);
  EXPECT_EQ(shipped.backend.endpoints.identityToolkit, "https://identitytoolkit.googleapis.com/v1");
  EXPECT_EQ(shipped.backend.endpoints.secureToken, "https://securetoken.googleapis.com/v1");
  EXPECT_EQ(shipped.backend.endpoints.storage, "https://firebasestorage.googleapis.com");
  EXPECT_EQ(shipped.backend.endpoints.generativeAi, "https://firebasevertexai.googleapis.com");
  EXPECT_EQ(shipped.backend.apiKey, "");
  EXPECT_EQ(shipped.signIn, SignInSettings{}) << "no client id, no secret, no portal address";
  // Sizes count megabytes of 1,000,000 bytes: 20 here, 8 → 8'000'000 and 2.5 → 2'500'000 below.
  EXPECT_EQ(shipped.modelService.requestTimeLimit, 5min);
  EXPECT_EQ(shipped.modelService.requestSizeLimit, 20'000'000u);
  EXPECT_EQ(shipped.errorReporting.dsn, "") << "no reports until a DSN is set";
  EXPECT_EQ(shipped.about, AboutSettings{}) << "the file ships the built-in maker's notice and website";
  // With every entry absent, the load must equal a default-constructed AppConfig.
  EXPECT_EQ(loadAppConfig(write("empty.json", "{}"), {}), AppConfig{}) << "absent entries keep their defaults";
}

TEST_F(AppConfigTest, TheEnvironmentOverridesSingleEntriesAndWholeSections) {
  // The file sets a few entries in each section, so the assertions can tell a file value from an
  // environment value.
  const QString path = write("zovra.json", R"({"backend":{"options":{"apiKey":"from-file","projectId":"zovra-prod"}},
      "signIn":{"google":{"clientId":"from-file"}}, "about":{"websiteDomain":"example.org"},
      "modelService":{"requestTimeLimitMinutes":2, "requestSizeLimitMegabytes":8}})");
  QProcessEnvironment environment;
  environment.insert("ZOVRA_BACKEND_API_KEY", "from-environment");
  environment.insert("ZOVRA_BACKEND_FIRESTORE", "127.0.0.1:8080");
  environment.insert("ZOVRA_BACKEND_FIRESTORE_TLS", "false");
  environment.insert("ZOVRA_BACKEND_STORAGE_BUCKET", "zovra-prod.appspot.com");
  environment.insert("ZOVRA_GOOGLE_CLIENT_SECRET", "from-environment");
  environment.insert("ZOVRA_WEB_PORTAL_ADDRESS", "https://portal.example.com");
  environment.insert("ZOVRA_WEB_PORTAL_REQUIRE_STATE", "true");
  // Fractions are accepted: 0.5 minutes becomes 30 s.
  environment.insert("ZOVRA_MODEL_SERVICE_REQUEST_TIME_LIMIT_MINUTES", "0.5");
  environment.insert("ZOVRA_ABOUT_WEBSITE_ADDRESS", "https://www.example.org");
  environment.insert("ZOVRA_MODEL_SERVICE_REQUEST_SIZE_LIMIT_MEGABYTES", "2.5");
  environment.insert("ZOVRA_ERROR_REPORTING_DSN", "https://key@reports.example.org/7");

  const AppConfig config = loadAppConfig(path, environment);
  EXPECT_EQ(config.backend.apiKey, "from-environment");
  EXPECT_EQ(config.backend.projectId, "zovra-prod");
  EXPECT_EQ(config.backend.storageBucket, "zovra-prod.appspot.com");
  EXPECT_EQ(config.backend.endpoints.firestore, "127.0.0.1:8080");
  EXPECT_FALSE(config.backend.endpoints.firestoreTls);
  // Overriding the secret alone leaves the client id from the file.
  EXPECT_EQ(config.signIn.googleClientId, "from-file");
  EXPECT_EQ(config.signIn.googleClientSecret, "from-environment");
  EXPECT_EQ(config.signIn.webPortalAddress, "https://portal.example.com");
  EXPECT_TRUE(config.signIn.webPortalRequireState);
  EXPECT_EQ(config.modelService.requestTimeLimit, 30s);
  EXPECT_EQ(config.about.websiteAddress, "https://www.example.org");
  // The address comes from the environment while the domain is kept from the file; entries merge
  // one by one.
  EXPECT_EQ(config.about.websiteDomain, "example.org");
  EXPECT_EQ(config.modelService.requestSizeLimit, 2'500'000u);
  EXPECT_EQ(config.errorReporting.dsn, "https://key@reports.example.org/7");

  // Setups that keep the backend or the sign-in in a file of their own.
  QProcessEnvironment sections;
  // The section variables name a file that replaces the whole section: backend's apiKey falls back
  // to its empty default instead of the main file's value.
  sections.insert("ZOVRA_BACKEND_CONFIG", write("backend.json", R"({"options":{"projectId":"other"}})"));
  sections.insert("ZOVRA_SIGN_IN_CONFIG", write("sign_in.json", R"({"webPortal":{"address":"https://p.example"}})"));
  const AppConfig split = loadAppConfig(path, sections);
  EXPECT_EQ(split.backend.projectId, "other");
  EXPECT_EQ(split.backend.apiKey, "") << "the section file replaces the section";
  EXPECT_EQ(split.signIn.webPortalAddress, "https://p.example");
  // The sign-in section file does not set requireState, so it falls back to false.
  EXPECT_FALSE(split.signIn.webPortalRequireState);
  // Sections without a file of their own still come from the main file: 2 minutes and 8 megabytes.
  EXPECT_EQ(split.modelService.requestTimeLimit, 2min);
  EXPECT_EQ(split.modelService.requestSizeLimit, 8'000'000u);

  QProcessEnvironment named;
  named.insert("ZOVRA_CONFIG", "/etc/zovra/zovra.json");
  // ZOVRA_CONFIG names the file outright; without it the default path ends in
  // "/config/zovra.json".
  EXPECT_EQ(defaultAppConfigPath(named), "/etc/zovra/zovra.json");
  EXPECT_TRUE(defaultAppConfigPath(QProcessEnvironment()).endsWith("/config/zovra.json"));
}

// Every bad value here is "secret-7" or a number, so the messages can be checked for naming the
// entry but never quoting the value.
TEST_F(AppConfigTest, UnusableConfigurationsNameTheEntryButNeverItsValue) {
  struct Row {
    QByteArray file;
    std::vector<std::pair<QString, QString>> environment;
    std::string names;
  };
  const std::vector<Row> rows{
      {"{not json", {}, "is not valid JSON"},
      {R"(["backend"])", {}, "is not a JSON object"},
      {R"({"backend":{"options":{"apiKey":7}}})", {}, "backend.options.apiKey must be a text"},
      {R"({"backend":{"endpoints":"secret-7"}})", {}, "backend.endpoints must be an object"},
      {R"({"backend":{"endpoints":{"firestoreTls":"secret-7"}}})", {}, "backend.endpoints.firestoreTls must be true or false"},
      {R"({"modelService":{"requestTimeLimitMinutes":0}})", {}, "requestTimeLimitMinutes must be a number of minutes above 0"},
      {R"({"errorReporting":{"dsn":["secret-7"]}})", {}, "errorReporting.dsn must be a text"},
      {R"({"modelService":{"requestTimeLimitMinutes":1e300}})", {}, "at most 1440"},
      {"{}", {{"ZOVRA_BACKEND_FIRESTORE_TLS", "secret-7"}}, "ZOVRA_BACKEND_FIRESTORE_TLS must be true or false"},
      {"{}", {{"ZOVRA_MODEL_SERVICE_REQUEST_TIME_LIMIT_MINUTES", "secret-7"}}, "must be a number of minutes"},
      {"{}", {{"ZOVRA_MODEL_SERVICE_REQUEST_TIME_LIMIT_MINUTES", "-1"}}, "above 0"},
      {R"({"modelService":{"requestSizeLimitMegabytes":0}})", {}, "requestSizeLimitMegabytes must be a number of megabytes above 0"},
      {"{}", {{"ZOVRA_MODEL_SERVICE_REQUEST_SIZE_LIMIT_MEGABYTES", "secret-7"}}, "must be a number of megabytes"},
  };
  // The file content is the trace, since some rows differ only in their environment.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file.toStdString());
    QProcessEnvironment environment;
    for (const auto& [name, value] : row.environment) environment.insert(name, value);
    const std::string message = failure(write("zovra.json", row.file), environment);
    EXPECT_NE(message.find(row.names), std::string::npos) << message;
    // A message must never contain the bad value, whether it came from the file or from the
    // environment.
    EXPECT_EQ(message.find("secret-7"), std::string::npos) << message;
  }
  // A missing file fails as well, and its message names the file.
  EXPECT_NE(failure(folder.filePath("missing.json")).find("missing.json"), std::string::npos);
}

// Without an override, reading the provider throws UnimplementedError; with one, it returns the
// overriding value.
TEST(AppConfigProvider, MustBeOverriddenAndGivesWhatStartUpRead) {
  auto bare = state::Container::create();
  EXPECT_THROW(bare->read(appConfigProvider), state::UnimplementedError);
  AppConfig config;
  config.modelService.requestTimeLimit = 90s;
  auto root = state::Container::create({appConfigProvider.overrideWithValue(config)});
  EXPECT_EQ(root->read(appConfigProvider), config);
}

}  // namespace
}  // namespace zovra::app
