/*
 * Watches userInfoProvider in a container on the emulated backend. SetUp signs out and keeps a
 * listener on the provider for the whole test. `showsData` spins the Qt event loop until the
 * provider holds data meeting a predicate, or until qWaitFor times out. The single test walks
 * through four steps: the signed-out record whose uid is "null", the users document read after
 * sign-in, a re-read after invalidation that keeps the previous record as data, and sign-out back
 * to the empty record.
 */
#include <string>

#include <QTest>
#include <gtest/gtest.h>

#include "app/providers/user_info_provider.h"
#include "integration/repositories/emulated_backend_test.h"

// The signed-in user's record as the router and the screens watch it.
namespace zovra::app {
namespace {

using async::blockingWait;
using backend::ValueMap;

class UserInfoProviderTest : public EmulatedBackendTest {
 protected:
  void SetUp() override {
    EmulatedBackendTest::SetUp();
    // Undoes the base SetUp's sign-in, so the provider is first seen signed out.
    blockingWait(kit->auth()->signOut());
    watching = root->listen(userInfoProvider, [](const auto&, const auto&) {});
  }

  state::AsyncValue<UserModel> info() { return root->read(userInfoProvider); }

  // Waits until the record shown as data satisfies `expected`.
  template <typename Check>
  bool showsData(Check expected) {
    return QTest::qWaitFor([&] {
      const auto value = info();
      // Both the loading and the error branches count as not yet shown, so the wait keeps going.
      return value.when([&](const UserModel& user) { return expected(user); }, [](auto) { return false; },
                        [] { return false; });
    });
  }

  async::Subscription watching;
};

// The fields the stored record carries; only the first name differs between writes.
ValueMap record(const std::string& firstName) {
  return {{"email", "ann@example.com"}, {"firstName", firstName}, {"lastName", "Doc"},
          {"isApproved", true},         {"isDeveloper", false},   {"debugMode", false}};
}

TEST_F(UserInfoProviderTest, EmptyRecordSignedOutTheDocumentSignedInAndAReReadKeepsThePreviousAsData) {
  ASSERT_TRUE(showsData([](const UserModel& user) { return user.uid() == "null"; }));
  EXPECT_FALSE(info().requireValue().isApproved());

  // Written before signing in so the first read after sign-in finds the document. signIn uses the
  // same subject as the base SetUp, so `uid` is this user's id.
  write("users/" + uid, record("Ann"));
  ::testing::internal::CaptureStdout();
  signIn("ann-doc", "ann@example.com");
  const bool read = showsData([&](const UserModel& user) { return user.uid() == uid; });
  const std::string console = ::testing::internal::GetCapturedStdout();
  ASSERT_TRUE(read);
  EXPECT_NE(console.find("uid retrieving for userInfo: " + uid + "\n"), std::string::npos) << console;
  EXPECT_EQ(info().requireValue().firstName(), "Ann");
  EXPECT_TRUE(info().requireValue().isApproved());

  write("users/" + uid, record("Anna"));
  // Invalidating starts a new read. Read at once, the value is refreshing but still carries "Ann"
  // as data, not a loading placeholder.
  root->invalidate(userInfoProvider);
  const auto rereading = info();
  EXPECT_TRUE(rereading.isRefreshing());
  EXPECT_EQ(rereading.when([](const UserModel& user) { return user.firstName(); }, [](auto) { return std::string(); },
                           [] { return std::string("loading"); }),
            "Ann")
      << "the previous record stays data while the document is read again";
  ASSERT_TRUE(showsData([](const UserModel& user) { return user.firstName() == "Anna"; }));

  blockingWait(kit->auth()->signOut());
  EXPECT_TRUE(showsData([](const UserModel& user) { return user.uid() == "null"; }));
}

}  // namespace
}  // namespace zovra::app
