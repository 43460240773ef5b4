#pragma once

#include <optional>

#include <QCoro/QCoroTask>

#include "desktop_sign_in/credential_record.h"
#include "desktop_sign_in/google_desktop_sign_in_options.h"

namespace zovra::desktop_sign_in {

// Google sign-in for an installed application: the authorization page in the system browser,
// the code received on a loopback redirect, PKCE and a state value guarding the exchange.
class GoogleDesktopSignIn {
 public:
  explicit GoogleDesktopSignIn(GoogleDesktopSignInOptions options);

  // The stored record when there is one; otherwise the record of a browser sign-in, stored
  // through the save hook. None when the user does not finish within the time limit.
  // Throws DesktopSignInError when the redirect port cannot be opened or Google refuses.
  QCoro::Task<std::optional<CredentialRecord>> signIn();

  // Forgets the stored record.
  QCoro::Task<void> signOut();

  const GoogleDesktopSignInOptions& options() const { return _options; }

 private:
  GoogleDesktopSignInOptions _options;
};

}  // namespace zovra::desktop_sign_in
