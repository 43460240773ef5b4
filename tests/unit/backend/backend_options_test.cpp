/*
 * Checks loadBackendOptions. It reads a JSON file of options and endpoints, and ZOVRA_BACKEND_*
 * environment variables then replace single fields. Also checks defaultBackendConfigPath and
 * BackendOptions::validate. Malformed content fails with a CoreError of InvalidArgument naming the
 * bad field, and a missing file is reported by its name.
 */
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "backend/core/backend_error.h"
#include "backend/core/backend_options.h"

namespace zovra::backend {
namespace {

// Every call writes backend.json in the same directory, replacing what the previous call wrote.
QString writeFile(const QTemporaryDir& directory, const QByteArray& content) {
  const QString path = directory.filePath(QStringLiteral("backend.json"));
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(content);
  return path;
}

// Returns the CoreError that loading throws; if nothing is thrown it records a test failure and
// returns an Unknown error so the caller's checks can still run.
CoreError loadFailure(const QString& path, const QProcessEnvironment& environment = {}) {
  try {
    loadBackendOptions(path, environment);
  } catch (const CoreError& error) {
    return error;
  }
  ADD_FAILURE() << "loaded";
  return CoreError(ErrorCode::Unknown, {}, {});
}

TEST(BackendOptions, TheShippedConfigurationNamesTheHostedServicesAndNoSecret) {
  // ZOVRA_SOURCE_DIR points at the source tree's config/backend.json, so the checked-in file
  // itself is tested; it must carry no API key, which validate later asks for through the
  // environment.
  const BackendOptions options = loadBackendOptions(QStringLiteral(ZOVRA_SOURCE_DIR "/config/backend.json"), {});
  EXPECT_EQ(options.endpoints.firestore, "firestore.googleapis.com:443");
  EXPECT_TRUE(options.endpoints.firestoreTls);
  EXPECT_EQ(options.endpoints.identityToolkit, "https://identitytoolkit.googleapis.com/v1");
  EXPECT_EQ(options.endpoints.secureToken, "https://securetoken.googleapis.com/v1");
  EXPECT_EQ(options.endpoints.storage, "https://firebasestorage.googleapis.com");
  EXPECT_TRUE(options.apiKey.empty());
}

TEST(BackendOptions, TheEnvironmentOverridesTheFile) {
  QTemporaryDir directory;
  const QString path = writeFile(directory, R"({"options":{"apiKey":"from-file","projectId":"zovra-prod"},
      "endpoints":{"firestore":"firestore.googleapis.com:443","firestoreTls":true}})");
  QProcessEnvironment environment;
  environment.insert(QStringLiteral("ZOVRA_BACKEND_API_KEY"), QStringLiteral("from-environment"));
  environment.insert(QStringLiteral("ZOVRA_BACKEND_FIRESTORE"), QStringLiteral("127.0.0.1:8080"));
  environment.insert(QStringLiteral("ZOVRA_BACKEND_FIRESTORE_TLS"), QStringLiteral("false"));
  environment.insert(QStringLiteral("ZOVRA_BACKEND_STORAGE_BUCKET"), QStringLiteral("zovra-prod.appspot.com"));

  // projectId comes from the file because the environment leaves it unset, the storage bucket
  // exists only in the environment, and the string "false" turns TLS off.
  const BackendOptions options = loadBackendOptions(path, environment);
  EXPECT_EQ(options.apiKey, "from-environment");
  EXPECT_EQ(options.projectId, "zovra-prod");
  EXPECT_EQ(options.storageBucket, "zovra-prod.appspot.com");
  EXPECT_EQ(options.endpoints.firestore, "127.0.0.1:8080");
  EXPECT_FALSE(options.endpoints.firestoreTls);

  QProcessEnvironment named;
  named.insert(QStringLiteral("ZOVRA_BACKEND_CONFIG"), path);
  // ZOVRA_BACKEND_CONFIG names the file to load in place of the default.
  EXPECT_EQ(defaultBackendConfigPath(named), path);
}

TEST(BackendOptions, UnusableConfigurationsSayWhatIsWrong) {
  QTemporaryDir directory;
  struct Case {
    QByteArray content;
    const char* mentions;
  };
  // Unreadable JSON, a number where the API key string belongs and a string where a boolean
  // belongs.
  for (const Case& c : {Case{"{not json", "not a JSON object"}, Case{R"({"options":{"apiKey":7}})", "options.apiKey"},
                        Case{R"({"endpoints":{"firestoreTls":"yes"}})", "firestoreTls"}}) {
    const CoreError error = loadFailure(writeFile(directory, c.content));
    EXPECT_EQ(error.code(), ErrorCode::InvalidArgument);
    EXPECT_NE(error.message().find(c.mentions), std::string::npos) << error.message();
  }
  // A file that does not exist is reported with its name.
  EXPECT_NE(loadFailure(directory.filePath(QStringLiteral("missing.json"))).message().find("missing.json"),
            std::string::npos);

  BackendOptions options = loadBackendOptions(QStringLiteral(ZOVRA_SOURCE_DIR "/config/backend.json"), {});
  try {
    // The shipped file fails validation for lack of an API key, and the message names the
    // environment variable that supplies it.
    options.validate();
    ADD_FAILURE() << "valid without an API key";
  } catch (const CoreError& error) {
    EXPECT_NE(error.message().find("ZOVRA_BACKEND_API_KEY"), std::string::npos) << error.message();
  }
  options.apiKey = "key";
  options.appId = "1:2:web:3";
  options.projectId = "p";
  // With an API key, app ID and project ID set on top of the shipped file, validation passes.
  EXPECT_NO_THROW(options.validate());
}

}  // namespace
}  // namespace zovra::backend
