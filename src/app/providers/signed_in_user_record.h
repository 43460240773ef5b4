#pragma once

#include <string>

#include "app/models/user.h"
#include "backend/auth/user.h"
#include "backend/value.h"

namespace zovra::app {

// The user's names as the identity provider gave them at sign-in; empty when it gave none.
struct ProviderNames {
  std::string firstName;
  std::string lastName;

  bool operator==(const ProviderNames&) const = default;
};

// From the display name when it has any text, otherwise from the provider's profile.
ProviderNames providerNames(const backend::SignInResult& result);

// The record to merge into the user's document after a sign-in: the identity from the
// provider where it has one, the stored values otherwise, and the stored flags unchanged.
// The stored "null" texts of a record that was never written count as empty.
UserModel signedInUserRecord(const backend::User& user, const ProviderNames& names, const UserModel& stored);

// Only what the provider supplied of the e-mail, names and photo, for a document whose stored
// record could not be read: whatever the provider left out stays as stored.
backend::ValueMap providerIdentity(const backend::User& user, const ProviderNames& names);

}  // namespace zovra::app
