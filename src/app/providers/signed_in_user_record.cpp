/*
 * Works out the names the identity provider gave at sign-in and builds the record to merge after
 * it. providerNames prefers the display name, taking its first blank-separated piece as the first
 * name and the rest as the last name. Failing that, it reads the profile's nested "name" map or
 * its flat name keys. signedInUserRecord takes each provider value when it is non-empty and the
 * stored value otherwise, while providerIdentity holds only the non-empty provider values.
 */
#include "app/providers/signed_in_user_record.h"

#include <initializer_list>
#include <optional>

#include <QString>
#include <QStringList>

namespace zovra::app {
namespace {

std::string trimmed(const std::string& text) { return QString::fromStdString(text).trimmed().toStdString(); }

// The profile's text under the first of `keys` that holds one.
std::string profileText(const backend::ValueMap& profile, std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    const auto entry = profile.find(key);
    if (entry != profile.end() && entry->second.is<std::string>()) return trimmed(entry->second.as<std::string>());
  }
  return {};
}

ProviderNames fromDisplayName(const std::string& displayName) {
  // Split at every single blank, so that doubled blanks survive inside the last name.
  const QStringList pieces = QString::fromStdString(trimmed(displayName)).split(QLatin1Char(' '));
  // Example: "Ana de  Souza" splits into "Ana", "de", "", "Souza", so the last name is "de
  // Souza"; a lone "Ana" leaves the last name empty.
  const QString last = pieces.size() >= 2 ? pieces.mid(1).join(QLatin1Char(' ')) : QString();
  return {pieces.first().toStdString(), last.toStdString()};
}

ProviderNames fromProfile(const backend::ValueMap& profile) {
  const auto name = profile.find("name");
  if (name != profile.end() && name->second.is<backend::ValueMap>()) {
    const backend::ValueMap& parts = name->second.as<backend::ValueMap>();
    return {profileText(parts, {"firstName"}), profileText(parts, {"lastName"})};
  }
  // Keys are tried in order, so given_name wins over first_name when both hold text.
  return {profileText(profile, {"given_name", "first_name"}), profileText(profile, {"family_name", "last_name"})};
}

// The provider's text when it has one, else the stored one, where "null" counts as empty.
std::string preferred(const std::string& fromProvider, const std::string& stored) {
  if (!fromProvider.empty()) return fromProvider;
  // Example: no provider last name and a stored "null" give an empty last name.
  return stored == "null" ? std::string() : stored;
}

}  // namespace

ProviderNames providerNames(const backend::SignInResult& result) {
  const std::optional<std::string>& displayName = result.user.displayName;
  if (displayName && !trimmed(*displayName).empty()) return fromDisplayName(*displayName);
  if (!result.additionalUserInfo) return {};
  return fromProfile(result.additionalUserInfo->profile);
}

UserModel signedInUserRecord(const backend::User& user, const ProviderNames& names, const UserModel& stored) {
  // Only the uid, e-mail, names and photo come from the sign-in. The flags and the insertion order
  // are copied from the stored record, and location is always set to us.
  return UserModel({
      .uid = user.uid,
      .email = preferred(user.email.value_or(""), stored.email()),
      .firstName = preferred(names.firstName, stored.firstName()),
      .lastName = preferred(names.lastName, stored.lastName()),
      .isDeveloper = stored.isDeveloper(),
      .isApproved = stored.isApproved(),
      .debugMode = stored.debugMode(),
      .onBoardingCompleted = stored.onBoardingCompleted(),
      .photoURL = user.photoUrl ? user.photoUrl : stored.photoURL(),
      .location = Locations::us,
      .noteInsertionOrder = stored.noteInsertionOrder(),
  });
}

backend::ValueMap providerIdentity(const backend::User& user, const ProviderNames& names) {
  backend::ValueMap identity;
  // Empty values are left out, so they cannot overwrite what is stored.
  if (user.email && !user.email->empty()) identity["email"] = *user.email;
  if (!names.firstName.empty()) identity["firstName"] = names.firstName;
  if (!names.lastName.empty()) identity["lastName"] = names.lastName;
  if (user.photoUrl) identity["photoURL"] = *user.photoUrl;
  return identity;
}

}  // namespace zovra::app
