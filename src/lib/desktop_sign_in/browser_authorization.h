#pragma once

#include <exception>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>
#include <QNetworkAccessManager>
#include <QOAuth2AuthorizationCodeFlow>
#include <QObject>

#include "desktop_sign_in/credential_record.h"
#include "desktop_sign_in/google_desktop_sign_in_options.h"

class QOAuthHttpServerReplyHandler;

namespace zovra::desktop_sign_in {

// One browser sign-in: listens for the redirect on 127.0.0.1 from construction until
// destruction, and ends once with a record, with none (expired) or with an error.
class BrowserAuthorization : public QObject {
  Q_OBJECT

 public:
  // Throws DesktopSignInError when the redirect port cannot be opened.
  explicit BrowserAuthorization(const GoogleDesktopSignInOptions& options);
  ~BrowserAuthorization() override;

  // Begins the flow and returns the authorization page's address for the browser.
  std::string start();

  // Ends the wait without a record.
  void expire();

  QCoro::Task<std::optional<CredentialRecord>> outcome();

 signals:
  void ended();

 private:
  void onRedirect(const QVariantMap& values);
  void onGranted();
  void onNetworkReply(QNetworkReply* reply);
  void fail(const std::string& message);
  void end();

  QString _tokenEndpoint;
  std::string _codeVerifier;
  QNetworkAccessManager _network;
  QOAuth2AuthorizationCodeFlow _flow;
  QOAuthHttpServerReplyHandler* _redirect;  // owned by _flow
  QString _authorizationUrl;
  bool _ended = false;
  std::optional<CredentialRecord> _record;
  std::exception_ptr _error;
};

}  // namespace zovra::desktop_sign_in
