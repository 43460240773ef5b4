#pragma once

#include <memory>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include "app/repositories/auth_repository.h"
#include "app/services/app_config.h"
#include "backend/auth/auth.h"
#include "desktop_sign_in/google_desktop_sign_in.h"
#include "plugins/link_opener/link_opener_plugin.h"

namespace zovra::app {

// Sign-in with Google (desktop authorization in the system browser) or with Apple through the
// web portal; either way the provider's tokens become a session of the backend's
// authentication. Failures of a sign-in end in a console line and no result. Lives on the
// loop and must outlive the operations it runs (the application keeps it for the whole run).
class FirebaseAuthRepository final : public AuthRepository {
 public:
  // The credential-store entry that keeps the Google sign-in's record between runs.
  static constexpr const char* kGoogleCredentialEntry = "google_sign_in_credential";

  // `linkOpener` shows the web portal and Google's authorization page in the system browser;
  // `settings` name Google's desktop client and the portal's base address.
  FirebaseAuthRepository(std::shared_ptr<backend::Auth> auth, std::shared_ptr<plugins::LinkOpenerPlugin> linkOpener,
                         const SignInSettings& settings);
  FirebaseAuthRepository(const FirebaseAuthRepository&) = delete;
  FirebaseAuthRepository& operator=(const FirebaseAuthRepository&) = delete;

  QCoro::Task<std::optional<backend::SignInResult>> signInWithGoogle() override;
  QCoro::Task<std::optional<backend::SignInResult>> signInWithApple() override;
  // The web-portal part of the Apple sign-in.
  QCoro::Task<std::optional<backend::SignInResult>> signInViaWebPortal();
  QCoro::Task<void> signOut() override;
  std::optional<backend::User> currentUser() const override;
  async::Stream<std::optional<backend::User>> authStateChanges() const override;

  // Forgets the stored Google record, which is the same for every client; never fails.
  static QCoro::Task<void> signOutGoogle();

 private:
  std::shared_ptr<backend::Auth> _auth;
  desktop_sign_in::GoogleDesktopSignIn _googleDesktopSignIn;
  std::shared_ptr<plugins::LinkOpenerPlugin> _linkOpener;
  std::string _webPortalAddress;
  bool _requirePortalState;
};

}  // namespace zovra::app
