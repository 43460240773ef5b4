/*
 * Tests how a sign-in result turns into a first and last name and a user record. providerNames
 * splits the display name, or falls back to name fields in the provider's profile.
 * signedInUserRecord lays the provider's identity over a stored record. providerIdentity gives
 * only the fields the provider supplied. result builds a sign-in for uid u1 and adds profile
 * information only when a profile is given.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/providers/signed_in_user_record.h"

namespace zovra::app {
namespace {

using backend::ValueMap;

backend::SignInResult result(std::optional<std::string> displayName, std::optional<ValueMap> profile) {
  backend::SignInResult signedIn{{"u1", "ann@example.com", std::move(displayName), std::nullopt}, std::nullopt};
  // Without a profile, additionalUserInfo stays empty.
  if (profile) signedIn.additionalUserInfo = backend::AdditionalUserInfo{"apple.com", std::move(*profile), true};
  return signedIn;
}

TEST(ProviderNames, DisplayNameFirstThenTheProfilesNameMapThenItsNameFields) {
  struct Row {
    const char* what;
    backend::SignInResult signedIn;
    ProviderNames expected;
  };
  const ValueMap nameMap{{"name", ValueMap{{"firstName", " Bo "}, {"lastName", "Li "}}}, {"given_name", "X"}};
  // From the rows: a non-blank display name is trimmed and split at its first blank into the first
  // word and the rest, which keeps any inner blank. Otherwise the profile's name map is used, then
  // given_name and family_name, then first_name and last_name, each value trimmed and any missing
  // part left empty.
  const std::vector<Row> rows{
      {"three words", result("  Ann Marie Doc ", nameMap), {"Ann", "Marie Doc"}},
      {"one word", result("Cher", std::nullopt), {"Cher", ""}},
      {"doubled blank kept inside the last name", result("Ann  Doc", std::nullopt), {"Ann", " Doc"}},
      {"blank display name, no provider information", result("  ", std::nullopt), {"", ""}},
      {"name map", result(std::nullopt, nameMap), {"Bo", "Li"}},
      {"name map with one part", result(std::nullopt, ValueMap{{"name", ValueMap{{"lastName", "Li"}}}}), {"", "Li"}},
      {"given and family name", result("", ValueMap{{"given_name", " Cy"}, {"family_name", "Po "}, {"first_name", "Z"}}),
       {"Cy", "Po"}},
      {"first and last name", result(std::nullopt, ValueMap{{"first_name", "Di"}, {"last_name", "Wu"}}), {"Di", "Wu"}},
      {"profile without names", result(std::nullopt, ValueMap{{"email", "x@y.z"}}), {"", ""}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(providerNames(row.signedIn), row.expected) << row.what;
  }
}

TEST(SignedInUserRecord, ProviderIdentityOverStoredValuesWithStoredFlagsAndNullTextsAsEmpty) {
  const UserModel stored = UserModel::empty().copyWith([](UserFields& f) {
    f.uid = "u1";
    f.email = "old@example.com";
    f.lastName = "Stored";
    f.isApproved = true;
    f.isDeveloper = true;
    f.debugMode = true;
    f.onBoardingCompleted = true;
    f.photoURL = "https://old.example.com/p.png";
    f.historyPref = "short";
    f.noteInsertionOrder = std::vector<std::string>{"hpi"};
  });
  // The provider's empty email and empty last name keep the stored values, and its first name
  // fills the empty one. The flags, photo and insertion order are kept, but the stored history
  // preference is not in the expected record.
  const UserModel merged = signedInUserRecord({"u1", "", std::nullopt, std::nullopt}, {"Ann", ""}, stored);
  EXPECT_EQ(merged, UserModel({.uid = "u1",
                               .email = "old@example.com",
                               .firstName = "Ann",
                               .lastName = "Stored",
                               .isDeveloper = true,
                               .isApproved = true,
                               .debugMode = true,
                               .onBoardingCompleted = true,
                               .photoURL = "https://old.example.com/p.png",
                               .noteInsertionOrder = std::vector<std::string>{"hpi"}}));

  // With an empty stored record, missing texts become empty strings and the provider's photo URL
  // is used.
  const UserModel fresh = signedInUserRecord({"u2", std::nullopt, std::nullopt, "https://p/x"}, {}, UserModel::empty());
  EXPECT_EQ(fresh.email(), "");
  EXPECT_EQ(fresh.firstName(), "");
  EXPECT_EQ(fresh.lastName(), "");
  EXPECT_EQ(fresh.photoURL(), "https://p/x");
  EXPECT_FALSE(fresh.debugMode());

  // The empty email, the missing photo and the empty first name are all left out, so only lastName
  // is written.
  EXPECT_EQ(providerIdentity({"u1", "", std::nullopt, std::nullopt}, {"", "Doc"}), (ValueMap{{"lastName", "Doc"}}))
      << "what the provider left out is not written";
}

}  // namespace
}  // namespace zovra::app
