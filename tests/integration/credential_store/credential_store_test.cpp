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

}  // namespace
}  // namespace zovra::credential_store
