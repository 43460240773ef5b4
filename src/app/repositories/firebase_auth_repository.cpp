/*
 * Signs users in to the backend through Google's desktop OAuth client or through the web portal's
 * loopback callback, and signs them out of both. Each sign-in signs out first, then turns the
 * tokens it obtained into a backend credential and signs in with it; errors are printed and
 * reported as no result. The Google client's stored record lives in the credential store under a
 * single entry, reached through the hooks the client is given. On the portal path, a local
 * callback server supplies the port and state that go into the portal URL.
 */
#include "app/repositories/firebase_auth_repository.h"

#include <chrono>
#include <utility>

#include "backend/auth/auth_credential.h"
#include "backend/core/backend_error.h"
#include "console/console.h"
#include "credential_store/credential_store.h"
#include "portal_sign_in/portal_callback_server.h"
#include "portal_sign_in/success_page.h"

namespace zovra::app {
namespace {

using backend::SignInResult;
using console::printLine;

QCoro::Task<void> openInSystemBrowser(std::shared_ptr<plugins::LinkOpenerPlugin> browser, std::string url) {
  co_await browser->openUrl(std::move(url));
}

QCoro::Task<void> saveGoogleRecord(std::string record) {
  // Each hook makes a fresh store, and all three use kGoogleCredentialEntry, so save, read and
  // delete address the same record.
  const credential_store::CredentialStore store;
  co_await store.write(FirebaseAuthRepository::kGoogleCredentialEntry, std::move(record));
}

QCoro::Task<std::optional<std::string>> retrieveGoogleRecord() {
  const credential_store::CredentialStore store;
  co_return co_await store.read(FirebaseAuthRepository::kGoogleCredentialEntry);
}

QCoro::Task<void> deleteGoogleRecord() {
  const credential_store::CredentialStore store;
  co_await store.remove(FirebaseAuthRepository::kGoogleCredentialEntry);
}

// Where the Google client keeps its record; the same for every client.
desktop_sign_in::GoogleDesktopSignInOptions credentialHooks() {
  desktop_sign_in::GoogleDesktopSignInOptions options;
  options.saveCredential = saveGoogleRecord;
  options.retrieveCredential = retrieveGoogleRecord;
  options.deleteCredential = deleteGoogleRecord;
  return options;
}

desktop_sign_in::GoogleDesktopSignInOptions googleClientOptions(const SignInSettings& settings,
                                                                std::shared_ptr<plugins::LinkOpenerPlugin> browser) {
  desktop_sign_in::GoogleDesktopSignInOptions options = credentialHooks();
  // The browser sign-in must finish within sixty seconds.
  options.timeLimit = std::chrono::seconds(60);
  options.scopes = {"openid", "email", "profile"};
  // The redirect comes back on the fixed port 8000, whereas the portal server's port is read from
  // the server at run time.
  options.redirectPort = 8000;
  options.clientId = settings.googleClientId;
  options.clientSecret = settings.googleClientSecret;
  options.authorizationEndpoint = settings.googleAuthorizationEndpoint;
  options.tokenEndpoint = settings.googleTokenEndpoint;
  // The lambda owns its own shared pointer to the link opener, so the client can still open pages
  // after the caller's pointer is gone.
  options.openUrl = [browser = std::move(browser)](std::string url) { return openInSystemBrowser(browser, std::move(url)); };
  return options;
}

// Without its client Google shows the user an error page and the sign-in would only time out.
void requireGoogleClient(const desktop_sign_in::GoogleDesktopSignInOptions& options) {
  // This check runs on each Google sign-in rather than at construction, so a missing client fails
  // only that sign-in, and the error is caught below.
  if (options.clientId.empty() || options.clientSecret.empty())
    throw AppConfigError(
        "The Google sign-in has no OAuth client: set signIn.google.clientId and signIn.google.clientSecret in "
        "config/zovra.json or ZOVRA_GOOGLE_CLIENT_ID and ZOVRA_GOOGLE_CLIENT_SECRET");
}

std::string describe(const backend::AuthCredential& credential) {
  return "providerId: " + credential.providerId() + ", signInMethod: " + credential.signInMethod();
}

}  // namespace

FirebaseAuthRepository::FirebaseAuthRepository(std::shared_ptr<backend::Auth> auth,
                                               std::shared_ptr<plugins::LinkOpenerPlugin> linkOpener,
                                               const SignInSettings& settings)
    : _auth(std::move(auth)),
      _googleDesktopSignIn(googleClientOptions(settings, linkOpener)),
      _linkOpener(std::move(linkOpener)),
      _webPortalAddress(settings.webPortalAddress),
      _requirePortalState(settings.webPortalRequireState) {}

QCoro::Task<std::optional<SignInResult>> FirebaseAuthRepository::signInWithGoogle() {
  // This call is outside the try, so an exception it throws reaches the caller instead of being
  // printed.
  co_await _auth->signOut();
  try {
    requireGoogleClient(_googleDesktopSignIn.options());
    const std::optional<desktop_sign_in::CredentialRecord> record = co_await _googleDesktopSignIn.signIn();
    // No record means the Google flow did not finish, and no backend sign-in is tried.
    if (!record) co_return std::nullopt;

    const backend::AuthCredential credential = backend::AuthCredential::google(record->accessToken, record->idToken);
    printLine("credential: " + describe(credential));
    SignInResult result = co_await _auth->signInWithCredential(credential);
    printLine("signin: " + result.user.uid);
    co_return result;
  } catch (const backend::AuthError& error) {
    printLine("Firebase Auth Error: " + error.codeName());
    printLine("Firebase Auth Message: " + error.message());
    if (error.message().find("keychain-error") != std::string::npos)
      printLine("Keychain Error detected. Please check Xcode Signing & Capabilities and ensure a Team is selected.");
  } catch (const std::exception& error) {
    printLine(std::string("General sign in error: ") + error.what());
  } catch (...) {
    printLine("General sign in error: unknown error");
  }
  co_return std::nullopt;
}

QCoro::Task<std::optional<SignInResult>> FirebaseAuthRepository::signInWithApple() {
  // Unlike the Google path, this also forgets the stored Google record first.
  co_await signOut();
  printLine("Apple sign in on desktop");
  co_return co_await signInViaWebPortal();
}

// The server keeps waiting past requests for other paths and past callbacks that fail its
// checks, and gives up after its time limit: anything on this computer can reach the loopback
// port, and neither a stray or forged request nor a page that is never sent back may end,
// take over or hold up the sign-in for good.
QCoro::Task<std::optional<SignInResult>> FirebaseAuthRepository::signInViaWebPortal() {
  std::unique_ptr<portal_sign_in::PortalCallbackServer> server;
  try {
    server = std::make_unique<portal_sign_in::PortalCallbackServer>(
        portal_sign_in::PortalCallbackOptions{_webPortalAddress, _requirePortalState});
    const std::string url = _webPortalAddress + "/signin?desktop=true&port=" + std::to_string(server->port()) +
                            "&state=" + server->state();
    const bool launchable = co_await _linkOpener->canOpenUrl(url);
    // A portal that cannot be launched becomes an exception, so it shares the printing and cleanup
    // below.
    if (!launchable) throw plugins::LinkOpenerError("Could not launch login portal.");
    co_await _linkOpener->openUrl(url);

    const std::optional<portal_sign_in::PortalCallback> callback = co_await server->waitForCallback();
    // A missing callback, or one without an ID token, falls through to the close below and yields
    // none; the success page is sent before the token is checked.
    if (callback) {
      co_await server->answer(portal_sign_in::successPage(_webPortalAddress));
      if (callback->idToken && !callback->idToken->empty()) {
        const backend::AuthCredential credential =
            backend::AuthCredential::oauth("apple.com", *callback->idToken, callback->accessToken);
        SignInResult result = co_await _auth->signInWithCredential(credential);
        // The server is closed here because the cleanup at the end is reached only when no result
        // is returned.
        server->close();
        co_return result;
      }
    }
  } catch (const std::exception& error) {
    printLine(std::string("Web Portal Auth Error: ") + error.what());
  } catch (...) {
    printLine("Web Portal Auth Error: unknown error");
  }
  // server is still null when the callback server's constructor threw.
  if (server) server->close();
  co_return std::nullopt;
}

QCoro::Task<void> FirebaseAuthRepository::signOut() {
  // Google is forgotten first, and since its errors are only printed, they never stop the backend
  // sign-out.
  co_await signOutGoogle();
  co_await _auth->signOut();
}

QCoro::Task<void> FirebaseAuthRepository::signOutGoogle() {
  try {
    // Signing out only forgets the stored record, which needs no client configuration.
    desktop_sign_in::GoogleDesktopSignIn client(credentialHooks());
    co_await client.signOut();
  } catch (const std::exception& error) {
    printLine(std::string("Error during Google sign out: ") + error.what());
  } catch (...) {
    printLine("Error during Google sign out: unknown error");
  }
}

std::optional<backend::User> FirebaseAuthRepository::currentUser() const { return _auth->currentUser(); }

async::Stream<std::optional<backend::User>> FirebaseAuthRepository::authStateChanges() const {
  return _auth->authStateChanges();
}

}  // namespace zovra::app
