#pragma once

#include <chrono>
#include <list>
#include <memory>
#include <optional>
#include <string>

#include <QDateTime>
#include <QCoro/QCoroTask>

#include "async/scheduler.h"
#include "async/stream.h"
#include "backend/auth/auth_credential.h"
#include "backend/auth/auth_settings.h"
#include "backend/auth/identity_toolkit.h"
#include "backend/auth/user.h"
#include "backend/core/id_token_provider.h"

namespace zovra::backend {

// The backend's authentication: who is signed in, and that user's ID token, which it keeps
// fresh by refreshing it before it expires. The session lives in memory only. Lives on the loop.
class Auth : public std::enable_shared_from_this<Auth> {
 public:
  static std::shared_ptr<Auth> create(AuthSettings settings);

  std::optional<User> currentUser() const;
  // The current user (or none) on subscription, then the user after every sign-in of another
  // user and after every sign-out.
  async::Stream<std::optional<User>> authStateChanges() const;

  // Exchanges the provider's credential for a session. Failures arrive as AuthError.
  QCoro::Task<SignInResult> signInWithCredential(AuthCredential credential);
  QCoro::Task<void> signOut();

  // The signed-in user's ID token, refreshed first when it expires within the refresh margin
  // (or always, with forceRefresh); none when nobody is signed in. A refresh the token
  // service refuses for good ends the session.
  QCoro::Task<std::optional<std::string>> idToken(bool forceRefresh = false);
  // The same for other clients, holding this object weakly.
  IdTokenProvider idTokenProvider() const;

  // Not for callers: use create().
  explicit Auth(AuthSettings settings);

 private:
  struct Session {
    User user;
    std::string idToken;
    std::string refreshToken;
    QDateTime refreshAt;  // from then on the token counts as expiring
    std::uint64_t serial = 0;
  };
  using Listeners = std::list<async::StreamSink<std::optional<User>>>;

  void startSession(User user, const TokenGrant& tokens);
  void endSession();
  void store(const TokenGrant& tokens);
  void scheduleRefresh(std::chrono::milliseconds delay);
  QCoro::Task<void> refreshSession();
  QCoro::Task<void> refreshInBackground();
  void notify();

  IdentityToolkit _toolkit;
  std::optional<Session> _session;
  std::uint64_t _nextSerial = 1;
  std::shared_ptr<Listeners> _listeners = std::make_shared<Listeners>();
  async::Timer _refreshTimer;
};

}  // namespace zovra::backend
