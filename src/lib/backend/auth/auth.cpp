#include "backend/auth/auth.h"

#include <algorithm>

#include "async/detached.h"
#include "async/loop.h"
#include "backend/core/backend_error.h"

namespace zovra::backend {
namespace {

// A token is refreshed this long before it expires (half its lifetime for a short-lived one),
// and not handed out any closer to its expiry.
constexpr std::chrono::minutes kRefreshMargin{5};
// After a refresh that failed for a passing reason (no network), the next attempt.
constexpr std::chrono::seconds kRefreshRetry{30};

std::chrono::seconds marginFor(std::chrono::seconds lifetime) {
  return std::min<std::chrono::seconds>(kRefreshMargin, lifetime / 2);
}

// The token service said no for good: the refresh token is revoked, expired or its user gone.
bool endsSession(const AuthError& error) {
  switch (error.code()) {
    case ErrorCode::InvalidArgument:
    case ErrorCode::NotFound:
    case ErrorCode::PermissionDenied:
    case ErrorCode::Unauthenticated:
    case ErrorCode::FailedPrecondition:
      return true;
    default:
      return false;
  }
}

QCoro::Task<std::optional<std::string>> tokenOf(std::weak_ptr<Auth> weak) {
  auto auth = weak.lock();
  if (!auth) co_return std::nullopt;
  co_return co_await auth->idToken();
}

}  // namespace

std::shared_ptr<Auth> Auth::create(AuthSettings settings) {
  return std::make_shared<Auth>(std::move(settings));
}

Auth::Auth(AuthSettings settings) : _toolkit(std::move(settings)) {}

std::optional<User> Auth::currentUser() const {
  if (!_session) return std::nullopt;
  return _session->user;
}

async::Stream<std::optional<User>> Auth::authStateChanges() const {
  std::weak_ptr<const Auth> weak = weak_from_this();
  return async::Stream<std::optional<User>>(
      [weak](const async::StreamSink<std::optional<User>>& sink) -> std::function<void()> {
        auto self = weak.lock();
        if (!self) return {};
        sink.add(self->currentUser());
        auto listeners = self->_listeners;
        auto position = listeners->insert(listeners->end(), sink);
        return [listeners, position] { listeners->erase(position); };
      });
}

void Auth::notify() {
  const auto user = currentUser();
  for (const auto& sink : *_listeners) sink.add(user);
}

QCoro::Task<SignInResult> Auth::signInWithCredential(AuthCredential credential) {
  auto keepAlive = shared_from_this();
  IdpSignIn signIn = co_await _toolkit.signInWithIdp(std::move(credential));
  startSession(signIn.result.user, signIn.tokens);
  co_return signIn.result;
}

QCoro::Task<void> Auth::signOut() {
  auto keepAlive = shared_from_this();
  co_await async::nextTurn();
  endSession();
}

void Auth::startSession(User user, const TokenGrant& tokens) {
  const bool anotherUser = !_session || _session->user.uid != user.uid;
  _session = Session{std::move(user), {}, {}, {}, _nextSerial++};
  store(tokens);
  if (anotherUser) notify();
}

void Auth::endSession() {
  _refreshTimer.cancel();
  if (!_session) return;
  _session.reset();
  notify();
}

void Auth::store(const TokenGrant& tokens) {
  _session->idToken = tokens.idToken;
  _session->refreshToken = tokens.refreshToken;
  const std::chrono::seconds untilRefresh = tokens.expiresIn - marginFor(tokens.expiresIn);
  _session->refreshAt = async::scheduler().now().addSecs(untilRefresh.count());
  scheduleRefresh(untilRefresh);
}

void Auth::scheduleRefresh(std::chrono::milliseconds delay) {
  std::weak_ptr<Auth> weak = weak_from_this();
  _refreshTimer = async::scheduler().callAfter(delay, [weak] {
    if (auto self = weak.lock()) async::startDetached(self->refreshInBackground());
  });
}

QCoro::Task<void> Auth::refreshInBackground() {
  auto keepAlive = shared_from_this();
  try {
    co_await refreshSession();
  } catch (const AuthError& error) {
    // A refusal has already ended the session; a passing failure is tried again later.
    if (_session && !endsSession(error)) scheduleRefresh(kRefreshRetry);
  }
}

QCoro::Task<void> Auth::refreshSession() {
  auto keepAlive = shared_from_this();
  if (!_session) co_return;
  const std::uint64_t serial = _session->serial;
  try {
    TokenGrant tokens = co_await _toolkit.refresh(_session->refreshToken);
    // A sign-out or another sign-in while the answer was on its way wins over it.
    if (_session && _session->serial == serial) store(tokens);
  } catch (const AuthError& error) {
    if (_session && _session->serial == serial && endsSession(error)) endSession();
    throw;
  }
}

QCoro::Task<std::optional<std::string>> Auth::idToken(bool forceRefresh) {
  auto keepAlive = shared_from_this();
  if (!_session) co_return std::nullopt;
  if (forceRefresh || async::scheduler().now() >= _session->refreshAt) co_await refreshSession();
  if (!_session) co_return std::nullopt;
  // A copy: returning the member itself would move it out of the session.
  co_return std::optional<std::string>(_session->idToken);
}

IdTokenProvider Auth::idTokenProvider() const {
  std::weak_ptr<Auth> weak = std::const_pointer_cast<Auth>(shared_from_this());
  return [weak] { return tokenOf(weak); };
}

}  // namespace zovra::backend
