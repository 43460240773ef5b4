/*
 * Runs one sign-in. A stored record is returned when it parses. Otherwise a BrowserAuthorization
 * is opened, a timer expires it after the time limit, the browser is sent to its page, and the
 * awaited outcome is saved through the save hook.
 */
#include "desktop_sign_in/google_desktop_sign_in.h"

#include <memory>
#include <utility>

#include "async/scheduler.h"
#include "desktop_sign_in/browser_authorization.h"
#include "desktop_sign_in/desktop_sign_in_error.h"

namespace zovra::desktop_sign_in {

GoogleDesktopSignIn::GoogleDesktopSignIn(GoogleDesktopSignInOptions options) : _options(std::move(options)) {}

QCoro::Task<std::optional<CredentialRecord>> GoogleDesktopSignIn::signIn() {
  // A copy in the coroutine frame, so the hooks and settings used after each co_await do not
  // depend on this object.
  const GoogleDesktopSignInOptions options = _options;
  if (options.retrieveCredential) {
    const std::optional<std::string> stored = co_await options.retrieveCredential();
    if (stored) {
      // Stored text that does not parse falls through to a fresh browser sign-in rather than
      // failing.
      if (std::optional<CredentialRecord> record = CredentialRecord::fromJson(*stored)) co_return record;
    }
  }

  if (!options.openUrl) throw DesktopSignInError("no way to open the system browser was given");
  auto authorization = std::make_unique<BrowserAuthorization>(options);
  // The timer only calls expire, after which outcome ends without a record and the sign-in returns
  // none.
  async::Timer timeLimit =
      async::scheduler().callAfter(options.timeLimit, [pending = authorization.get()] { pending->expire(); });
  const std::string url = authorization->authorizationUrl();
  co_await options.openUrl(url);
  std::optional<CredentialRecord> record = co_await authorization->outcome();
  // Cancelled before the authorization is destroyed, because the timer's callback holds a raw
  // pointer to it.
  timeLimit.cancel();
  // Destroying the authorization here closes the redirect listener before the record is saved.
  authorization.reset();
  if (!record) co_return std::nullopt;

  if (options.saveCredential) co_await options.saveCredential(record->toJson());
  co_return record;
}

QCoro::Task<void> GoogleDesktopSignIn::signOut() {
  const GoogleDesktopSignInOptions options = _options;
  if (options.deleteCredential) co_await options.deleteCredential();
}

}  // namespace zovra::desktop_sign_in
