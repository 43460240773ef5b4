#pragma once

#include <optional>
#include <string>

#include "backend/value.h"

namespace zovra::backend {

// The signed-in user as the authentication service knows it.
struct User {
  std::string uid;
  std::optional<std::string> email;
  std::optional<std::string> displayName;
  std::optional<std::string> photoUrl;

  bool operator==(const User&) const = default;
};

// What the identity provider said about the user at sign-in.
struct AdditionalUserInfo {
  std::string providerId;  // "google.com", "apple.com"
  ValueMap profile;        // the provider's own profile fields, as it sent them
  bool isNewUser = false;

  bool operator==(const AdditionalUserInfo&) const = default;
};

struct SignInResult {
  User user;
  std::optional<AdditionalUserInfo> additionalUserInfo;

  bool operator==(const SignInResult&) const = default;
};

}  // namespace zovra::backend
