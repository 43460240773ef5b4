#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

namespace zovra::desktop_sign_in {

// How the Google desktop sign-in runs and where it keeps its record. The client id, the client
// secret and the endpoints come from configuration; the endpoints default to Google's own.
struct GoogleDesktopSignInOptions {
  using SaveHook = std::function<QCoro::Task<void>(std::string record)>;
  using RetrieveHook = std::function<QCoro::Task<std::optional<std::string>>()>;
  using DeleteHook = std::function<QCoro::Task<void>()>;
  using OpenUrl = std::function<QCoro::Task<void>(std::string url)>;

  std::chrono::milliseconds timeLimit = std::chrono::seconds(60);
  SaveHook saveCredential;
  RetrieveHook retrieveCredential;
  DeleteHook deleteCredential;
  std::vector<std::string> scopes{"openid", "email", "profile"};
  std::uint16_t redirectPort = 8000;
  std::string clientId;
  std::string clientSecret;
  std::string authorizationEndpoint = "https://accounts.google.com/o/oauth2/v2/auth";
  std::string tokenEndpoint = "https://oauth2.googleapis.com/token";
  // Shows the authorization page to the user, in the system browser.
  OpenUrl openUrl;
};

}  // namespace zovra::desktop_sign_in
