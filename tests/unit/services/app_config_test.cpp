/*
 * Checks loadAppConfig, which reads a JSON configuration file and applies overrides from the
 * environment. Single ZOVRA_ variables set one entry. ZOVRA_BACKEND_CONFIG and
 * ZOVRA_SIGN_IN_CONFIG name files that replace a whole section. Limits given in minutes and
 * megabytes become durations and byte counts. Bad input throws AppConfigError, whose text names
 * the entry or variable but never the value; unknown entries are errors too. requireBackendOptions
 * then demands the options the backend needs. appConfigProvider exposes the loaded configuration
 * through the state container, and reading it throws until it is overridden.
 */
#include <chrono>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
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

// Every file goes into a temporary folder that disappears with the fixture, so tests never share
// files.
class AppConfigTest : public ::testing::Test {
 protected:
  QString write(const QString& name, const QByteArray& content) const {
    const QString path = folder.filePath(name);
    // Parent folders are created so that names like "sections/backend.json" work.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // Truncate matters because the same "zovra.json" is rewritten for every row; without it, a
    // shorter row would keep the tail of the one before.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    return path;
  }

  // Returns the error text, or records a failure and returns an empty string when loading
  // succeeds. Only AppConfigError is caught, so any other exception fails the test on its own.
  std::string failure(const QString& path, const QProcessEnvironment& environment = {}) const {
    try {
      loadAppConfig(path, environment);
    } catch (const AppConfigError& error) {
      return error.what();
    }
    ADD_FAILURE() << "loaded";
    return {};
  }

  QTemporaryDir folder;
};

TEST_F(AppConfigTest, TheShippedFileNamesTheHostedServicesAndHoldsNoSecret) {
  // ZOVRA_CONFIG_FILE names the shipped file. The empty environment leaves only the file's own
  // values.
  const AppConfig shipped = loadAppConfig(ZOVRA_CONFIG_FILE, {});
  EXPECT_EQ(shipped.backend.endpoints.firestore, "firestore.googleapis.com:443");
  EXPECT_TRUE(shipped.backend.endpoints.firestoreTls);
  EXPECT_EQ(shipped.backend.endpoints.identityToolkit, "https://identitytoolkit.googleapis.com/v1");
  EXPECT_EQ(shipped.backend.endpoints.secureToken, "https://securetoken.googleapis.com/v1");
  EXPECT_EQ(shipped.backend.endpoints.storage, "https://firebasestorage.googleapis.com");
  EXPECT_EQ(shipped.backend.endpoints.generativeAi, "https://firebasevertexai.googleapis.com");
  EXPECT_EQ(shipped.backend.apiKey, "");
  EXPECT_EQ(shipped.signIn, SignInSettings{}) << "no client id, no secret, no portal address";
  EXPECT_EQ(shipped.modelService.requestTimeLimit, 5min);
  // Megabytes are decimal: 20 gives 20'000'000 bytes, 8 gives 8'000'000 and 2.5 gives 2'500'000.
  EXPECT_EQ(shipped.modelService.requestSizeLimit, 20'000'000u);
  EXPECT_EQ(shipped.errorReporting.dsn, "") << "no reports until a DSN is set";
  EXPECT_EQ(shipped.about, AboutSettings{}) << "the file ships the built-in maker's notice and website";
  // An empty object leaves every entry at its default, so the result equals a default AppConfig.
  EXPECT_EQ(loadAppConfig(write("empty.json", "{}"), {}), AppConfig{}) << "absent entries keep their defaults";
}

TEST_F(AppConfigTest, TheEnvironmentOverridesSingleEntriesAndWholeSections) {
  // The file sets apiKey, projectId, the Google client id, the website domain and both limits; the
  // environment overrides only some of these.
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
  // Fractional minutes are accepted: 0.5 minutes becomes 30 seconds.
  environment.insert("ZOVRA_MODEL_SERVICE_REQUEST_TIME_LIMIT_MINUTES", "0.5");
  environment.insert("ZOVRA_ABOUT_WEBSITE_ADDRESS", "https://www.example.org");
  environment.insert("ZOVRA_MODEL_SERVICE_REQUEST_SIZE_LIMIT_MEGABYTES", "2.5");
  environment.insert("ZOVRA_ERROR_REPORTING_DSN", "https://key@reports.example.org/7");

  const AppConfig config = loadAppConfig(path, environment);
  EXPECT_EQ(config.backend.apiKey, "from-environment");
  // projectId has no variable set, so it keeps the file's value.
  EXPECT_EQ(config.backend.projectId, "zovra-prod");
  EXPECT_EQ(config.backend.storageBucket, "zovra-prod.appspot.com");
  EXPECT_EQ(config.backend.endpoints.firestore, "127.0.0.1:8080");
  EXPECT_FALSE(config.backend.endpoints.firestoreTls);
  // Only the secret is set in the environment, so the client id still comes from the file.
  EXPECT_EQ(config.signIn.googleClientId, "from-file");
  EXPECT_EQ(config.signIn.googleClientSecret, "from-environment");
  EXPECT_EQ(config.signIn.webPortalAddress, "https://portal.example.com");
  EXPECT_TRUE(config.signIn.webPortalRequireState);
  EXPECT_EQ(config.modelService.requestTimeLimit, 30s);
  EXPECT_EQ(config.about.websiteAddress, "https://www.example.org");
  // The website domain and address are separate entries; overriding one leaves the other as the
  // file has it.
  EXPECT_EQ(config.about.websiteDomain, "example.org");
  EXPECT_EQ(config.modelService.requestSizeLimit, 2'500'000u);
  EXPECT_EQ(config.errorReporting.dsn, "https://key@reports.example.org/7");

  // Setups that keep the backend or the sign-in in a file of their own.
  QProcessEnvironment sections;
  // Section files replace the whole section. apiKey, which only the main file set, falls back to
  // empty, while modelService from the main file is untouched.
  sections.insert("ZOVRA_BACKEND_CONFIG", write("backend.json", R"({"options":{"projectId":"other"}})"));
  sections.insert("ZOVRA_SIGN_IN_CONFIG", write("sign_in.json", R"({"webPortal":{"address":"https://p.example"}})"));
  const AppConfig split = loadAppConfig(path, sections);
  EXPECT_EQ(split.backend.projectId, "other");
  EXPECT_EQ(split.backend.apiKey, "") << "the section file replaces the section";
  EXPECT_EQ(split.signIn.webPortalAddress, "https://p.example");
  EXPECT_FALSE(split.signIn.webPortalRequireState);
  EXPECT_EQ(split.modelService.requestTimeLimit, 2min);
  EXPECT_EQ(split.modelService.requestSizeLimit, 8'000'000u);

  QProcessEnvironment named;
  named.insert("ZOVRA_CONFIG", "/etc/zovra/zovra.json");
  // ZOVRA_CONFIG chooses the file. Without it, the default path ends in /config/zovra.json.
  EXPECT_EQ(defaultAppConfigPath(named), "/etc/zovra/zovra.json");
  EXPECT_TRUE(defaultAppConfigPath(QProcessEnvironment()).endsWith("/config/zovra.json"));
}

TEST_F(AppConfigTest, UnusableConfigurationsNameTheEntryButNeverItsValue) {
  struct Row {
    QByteArray file;
    std::vector<std::pair<QString, QString>> environment;
    std::string names;
  };
  // Each row plants "secret-7" in a bad value or a neighbouring one. The message must name the
  // entry or variable yet never contain that text.
  const std::vector<Row> rows{
      {"{not json", {}, "is not valid JSON"},
      {R"(["backend"])", {}, "is not a JSON object"},
      {R"({"backend":{"options":{"apiKey":7}}})", {}, "backend.options.apiKey must be a text"},
      {R"({"backend":{"endpoints":"secret-7"}})", {}, "backend.endpoints must be an object"},
      {R"({"backend":{"endpoints":{"firestoreTls":"secret-7"}}})", {}, "backend.endpoints.firestoreTls must be true or false"},
      {R"({"modelService":{"requestTimeLimitMinutes":0}})", {},
       "requestTimeLimitMinutes must be a number of minutes from 1/60 (one second) to 1440"},
      {R"({"errorReporting":{"dsn":["secret-7"]}})", {}, "errorReporting.dsn must be a text"},
      {R"({"modelService":{"requestTimeLimitMinutes":1e300}})", {}, "to 1440"},
      {"{}", {{"ZOVRA_BACKEND_FIRESTORE_TLS", "secret-7"}}, "ZOVRA_BACKEND_FIRESTORE_TLS must be true or false"},
      {"{}", {{"ZOVRA_MODEL_SERVICE_REQUEST_TIME_LIMIT_MINUTES", "secret-7"}}, "must be a number of minutes"},
      {"{}", {{"ZOVRA_MODEL_SERVICE_REQUEST_TIME_LIMIT_MINUTES", "-1"}}, "from 1/60 (one second)"},
      {R"({"modelService":{"requestSizeLimitMegabytes":0}})", {},
       "requestSizeLimitMegabytes must be a number of megabytes from 0.001 (one kilobyte) to 1000"},
      {"{}", {{"ZOVRA_MODEL_SERVICE_REQUEST_SIZE_LIMIT_MEGABYTES", "secret-7"}}, "must be a number of megabytes"},
      // Limits that round to nothing would cut off every request.
      {"{}", {{"ZOVRA_MODEL_SERVICE_REQUEST_TIME_LIMIT_MINUTES", "0.000001"}},
       "ZOVRA_MODEL_SERVICE_REQUEST_TIME_LIMIT_MINUTES must be a number of minutes from 1/60 (one second)"},
      {R"({"modelService":{"requestTimeLimitMinutes":0.016}})", {}, "from 1/60 (one second)"},
      {R"({"modelService":{"requestSizeLimitMegabytes":0.0000001}})", {}, "from 0.001 (one kilobyte)"},
      // A misspelt entry would keep its default without a word.
      {R"({"modelServce":{"requestTimeLimitMinutes":"secret-7"}})", {},
       "The configuration entry modelServce is not one Zovra knows: check the spelling against config/README.md"},
      {R"({"modelService":{"requestTimeLimitMinuts":2}})", {}, "entry modelService.requestTimeLimitMinuts is not one"},
      {R"({"backend":{"option":{"apiKey":"secret-7"}},"abuot":null,"signIn":{"google":{"clientID":""}}})", {},
       "entries abuot, backend.option, signIn.google.clientID are not ones Zovra knows"},
      {"{}", {{"ZOVRA_BACKEND_CONFIG", "sections/backend.json"}}, "entry backend.endpoints.firestoreTLS is not one"},
      // Each address in the form its client needs.
      {R"({"backend":{"endpoints":{"identityToolkit":"not a url secret-7"}}})", {},
       "backend.endpoints.identityToolkit must be an http or https address with a host name"},
      {R"({"backend":{"endpoints":{"firestore":"firestore.googleapis.com"}}})", {},
       "backend.endpoints.firestore must be a host name and a port"},
      {"{}", {{"ZOVRA_BACKEND_FIRESTORE", ":::not a host secret-7:::"}},
       "ZOVRA_BACKEND_FIRESTORE must be a host name and a port, such as firestore.googleapis.com:443"},
      {"{}", {{"ZOVRA_BACKEND_FIRESTORE", "secret-7@127.0.0.1:8080"}}, "ZOVRA_BACKEND_FIRESTORE must be a host"},
      {"{}", {{"ZOVRA_BACKEND_SECURE_TOKEN", "https://"}}, "ZOVRA_BACKEND_SECURE_TOKEN must be an http or https"},
      {"{}", {{"ZOVRA_BACKEND_GENERATIVE_AI", "ftp://secret-7.example"}}, "ZOVRA_BACKEND_GENERATIVE_AI must be an"},
      {"{}", {{"ZOVRA_GOOGLE_TOKEN_ENDPOINT", "oauth2.example/secret-7"}}, "ZOVRA_GOOGLE_TOKEN_ENDPOINT must be an"},
      {R"({"signIn":{"webPortal":{"address":"portal.example.com"}}})", {}, "signIn.webPortal.address must be an"},
      {R"({"backend":{"endpoints":{"storage":"https://storage example"}}})", {}, "backend.endpoints.storage must be"},
  };
  // The section file spells firestoreTLS instead of firestoreTls. The row that loads it through
  // ZOVRA_BACKEND_CONFIG expects the unknown entry to be reported under the backend section's
  // name.
  write("sections/backend.json", R"({"endpoints":{"firestoreTLS":false}})");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file.toStdString());
    QProcessEnvironment environment;
    for (const auto& [name, value] : row.environment)
      environment.insert(name, value.startsWith("sections/") ? folder.filePath(value) : value);
    const std::string message = failure(write("zovra.json", row.file), environment);
    EXPECT_NE(message.find(row.names), std::string::npos) << message;
    EXPECT_EQ(message.find("secret-7"), std::string::npos) << message;
  }
  // A missing file is reported with its name.
  EXPECT_NE(failure(folder.filePath("missing.json")).find("missing.json"), std::string::npos);
}

TEST_F(AppConfigTest, TheSmallestLimitsAndLocalAddressesAreTakenAsGiven) {
  // The accepted edges are: the lowest size of 0.001 megabytes, a bracketed IPv6 host with a port,
  // plain http to a local address, and an empty portal address.
  const QString path = write("zovra.json", R"({"modelService":{"requestSizeLimitMegabytes":0.001},
      "backend":{"endpoints":{"firestore":"[::1]:8080","storage":"http://127.0.0.1:9199"}},
      "signIn":{"webPortal":{"address":""}}})");
  QProcessEnvironment environment;
  // 1/60 is written with 17 significant digits so that it parses back to the same double and lands
  // exactly on the one-second lower bound.
  environment.insert("ZOVRA_MODEL_SERVICE_REQUEST_TIME_LIMIT_MINUTES", QString::number(1.0 / 60, 'g', 17));
  environment.insert("ZOVRA_BACKEND_IDENTITY_TOOLKIT", "http://127.0.0.1:9099/identitytoolkit.googleapis.com/v1");
  const AppConfig config = loadAppConfig(path, environment);
  EXPECT_EQ(config.modelService.requestTimeLimit, 1s);
  // 0.001 megabytes is 1000 bytes.
  EXPECT_EQ(config.modelService.requestSizeLimit, 1000u);
  EXPECT_EQ(config.backend.endpoints.firestore, "[::1]:8080");
  EXPECT_EQ(config.backend.endpoints.storage, "http://127.0.0.1:9199");
  EXPECT_EQ(config.backend.endpoints.identityToolkit, "http://127.0.0.1:9099/identitytoolkit.googleapis.com/v1");
  EXPECT_EQ(config.signIn.webPortalAddress, "") << "no portal is a configuration of its own";
}

TEST_F(AppConfigTest, EveryMissingBackendOptionIsNamedAtOnceWithItsVariableAndTheFile) {
  // As a newcomer starts it: the shipped file, nothing in the environment.
  const QString path = ZOVRA_CONFIG_FILE;
  // The shipped file has no backend options, which is what a first start without any environment
  // meets.
  AppConfig config = loadAppConfig(path, {});
  try {
    // Every missing option is named at once, each with its variable and the file's path.
    requireBackendOptions(config, path);
    ADD_FAILURE() << "an empty configuration was taken";
  } catch (const AppConfigError& error) {
    EXPECT_EQ(std::string(error.what()),
              "The configuration lacks backend.options.apiKey (ZOVRA_BACKEND_API_KEY), backend.options.appId "
              "(ZOVRA_BACKEND_APP_ID), backend.options.projectId (ZOVRA_BACKEND_PROJECT_ID): set them in " +
                  path.toStdString() + " or in their environment variables; config/README.md describes each entry");
  }
  // The backend kit, too, names them all in one go.
  try {
    // The backend's own check also names every empty option. Its exception type is not
    // AppConfigError, so std::exception is caught.
    config.backend.validate();
    ADD_FAILURE() << "the kit took empty options";
  } catch (const std::exception& error) {
    EXPECT_NE(std::string(error.what()).find("options.apiKey, options.appId, options.projectId are empty"),
              std::string::npos)
        << error.what();
  }

  config.backend.apiKey = "key";
  config.backend.appId = "1:1234:web:abcd";
  try {
    // With only projectId missing, the message switches to the singular "set it in".
    requireBackendOptions(config, path);
    ADD_FAILURE() << "a configuration without a project was taken";
  } catch (const AppConfigError& error) {
    EXPECT_NE(std::string(error.what()).find("lacks backend.options.projectId (ZOVRA_BACKEND_PROJECT_ID): set it in"),
              std::string::npos)
        << error.what();
  }
  config.backend.projectId = "demo-zovra";
  EXPECT_NO_THROW(requireBackendOptions(config, path));
}

TEST(AppConfigProvider, MustBeOverriddenAndGivesWhatStartUpRead) {
  auto bare = state::Container::create();
  // appConfigProvider has no value of its own: reading it without an override throws
  // UnimplementedError.
  EXPECT_THROW(bare->read(appConfigProvider), state::UnimplementedError);
  AppConfig config;
  config.modelService.requestTimeLimit = 90s;
  // An override with a value is returned by read unchanged.
  auto root = state::Container::create({appConfigProvider.overrideWithValue(config)});
  EXPECT_EQ(root->read(appConfigProvider), config);
}

}  // namespace
}  // namespace zovra::app
