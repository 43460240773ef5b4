#include <optional>
#include <string>
#include <vector>

#include <QProcess>
#include <gtest/gtest.h>

#include "async/blocking_wait.h"
#include "credential_store/credential_store.h"

namespace zovra::credential_store {
namespace {

// What the Secret Service itself holds for an entry, read past our code.
std::string secretServiceLookup(const std::string& service, const std::string& entry) {
  QProcess lookup;
  lookup.start("secret-tool",
               {"lookup", "server", QString::fromStdString(service), "user", QString::fromStdString(entry)});
  if (!lookup.waitForFinished(10000)) return "<secret-tool did not finish>";
  return lookup.readAllStandardOutput().toStdString();
}

TEST(CredentialStoreTest, SavesReadsBackReplacesAndDeletesAnEntry) {
  const CredentialStore store;
  const std::string entry = "google_sign_in";
  const std::string record = R"({"access_token":"ya29.a","id_token":"eyJ.b"})";

  EXPECT_EQ(async::blockingWait(store.read(entry)), std::nullopt);
  async::blockingWait(store.write(entry, record));
  EXPECT_EQ(async::blockingWait(store.read(entry)), record);
  EXPECT_EQ(secretServiceLookup("zovra", entry), record);

  async::blockingWait(store.write(entry, "second"));
  EXPECT_EQ(async::blockingWait(store.read(entry)), "second");
  EXPECT_EQ(async::blockingWait(CredentialStore("another-app").read(entry)), std::nullopt);

  async::blockingWait(store.remove(entry));
  EXPECT_EQ(async::blockingWait(store.read(entry)), std::nullopt);
  EXPECT_NO_THROW(async::blockingWait(store.remove(entry)));
}

// Start-up forgets the stored Google credential without waiting for it, and a sign-in may save
// a new one meanwhile: each entry's jobs run in the order they were asked for, whatever each waits on.
TEST(CredentialStoreTest, JobsAskedForTogetherEndInTheOrderTheyWereAskedFor) {
  const CredentialStore store;
  const std::string entry = "google_sign_in";
  struct Row {
    const char* name;
    std::vector<std::optional<std::string>> writes;  // none: a removal
    std::optional<std::string> stored;
  };
  const std::vector<Row> rows{
      {"removed, then saved", {std::nullopt, "fresh"}, "fresh"},
      {"saved, then removed", {"fresh", std::nullopt}, std::nullopt},
      {"saved twice", {"first", "second"}, "second"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    async::blockingWait(store.write(entry, "left by the last run"));
    std::vector<QCoro::Task<void>> jobs;
    for (const auto& write : row.writes) jobs.push_back(write ? store.write(entry, *write) : store.remove(entry));
    for (auto& job : jobs) async::blockingWait(std::move(job));
    EXPECT_EQ(async::blockingWait(store.read(entry)), row.stored);
  }
  async::blockingWait(store.remove(entry));
}

}  // namespace
}  // namespace zovra::credential_store
