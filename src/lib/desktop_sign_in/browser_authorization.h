#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>

#include "desktop_sign_in/credential_record.h"
#include "desktop_sign_in/google_desktop_sign_in_options.h"
#include "loopback_http/loopback_server.h"

namespace zovra::desktop_sign_in {

// One browser sign-in (OAuth 2.0 authorization code with PKCE for an installed application):
// listens for the redirect on 127.0.0.1 from construction until destruction, takes the code
// only with this sign-in's state, exchanges it at the token endpoint and ends once with a
// record, with none (expired) or with an error.
class BrowserAuthorization : public QObject {
  Q_OBJECT

 public:
  // Throws DesktopSignInError when the redirect port cannot be opened.
  explicit BrowserAuthorization(const GoogleDesktopSignInOptions& options);
  ~BrowserAuthorization() override;

  // The authorization page's address for the browser.
  std::string authorizationUrl() const;

  // Ends the wait without a record.
  void expire();

  QCoro::Task<std::optional<CredentialRecord>> outcome();

 signals:
  void ended();

 private:
  struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
  };

  std::optional<loopback_http::HttpResponse> decide(const loopback_http::HttpRequest& request);
  void exchange(const QString& code);
  void onTokenReply();
  void fail(const std::string& message);
  void end();

  GoogleDesktopSignInOptions _options;
  std::string _state;
  std::string _codeVerifier;
  QString _redirectUri;
  QNetworkAccessManager _network;
  std::unique_ptr<QNetworkReply, DeleteLater> _tokenReply;
  bool _codeTaken = false;
  bool _ended = false;
  std::optional<CredentialRecord> _record;
  std::exception_ptr _error;
  loopback_http::LoopbackServer _listener;  // last: its handler uses the members above
};

}  // namespace zovra::desktop_sign_in
