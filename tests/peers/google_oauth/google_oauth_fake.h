#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <QAbstractHttpServer>
#include <QUrl>
#include <QUrlQuery>

namespace zovra::peers {

// Google's OAuth 2.0 endpoints for installed applications, on 127.0.0.1: the authorization
// page answers at once with the redirect a consenting user would cause, and the token endpoint
// exchanges a code only for the client it was issued to, with its secret, the same redirect
// address and the PKCE verifier whose S256 challenge came with the authorization.
class GoogleOAuthFake : public QAbstractHttpServer {
 public:
  using Parameters = std::map<std::string, std::string>;

  struct Tokens {
    std::string accessToken;
    std::string idToken;
    std::string refreshToken;
  };

  GoogleOAuthFake(std::string clientId, std::string clientSecret, Tokens tokens);

  std::string authorizationEndpoint() const;
  std::string tokenEndpoint() const;

  // The next authorization redirects with error=access_denied, as when the user declines.
  void declineNextAuthorization() { _decline = true; }
  // Later redirects carry this parameter too, as a tampered or odd one could.
  void addToRedirects(std::string name, std::string value) {
    _redirectExtras.emplace_back(std::move(name), std::move(value));
  }
  // Later token replies give these tokens; an empty one is left out of the reply.
  void setTokens(Tokens tokens) { _tokens = std::move(tokens); }

  const std::vector<Parameters>& authorizationRequests() const { return _authorizations; }
  const std::vector<Parameters>& tokenRequests() const { return _tokenRequests; }

 protected:
  bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
  void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

  // Answers an authorization request (already written down); by default at once with the
  // redirect that a consenting user would cause.
  virtual void authorize(const Parameters& query, const QHttpServerRequest& request, QTcpSocket* socket);
  // Whether an authorization request is one Google shows its page for.
  bool acceptable(const Parameters& query) const;
  // Where the browser goes back to after the page: with a code that the token endpoint
  // exchanges for `tokens`, or, without tokens, with error=access_denied.
  QUrl redirectFor(const Parameters& query, const std::optional<Tokens>& tokens);
  static Parameters parametersOf(const QUrlQuery& query);
  // Whether the server hands over a request it has handed over already; it is answered once.
  static bool repeated(const QHttpServerRequest& request, QTcpSocket* socket);

 private:
  struct Grant {
    std::string clientId;
    std::string redirectUri;
    std::string codeChallenge;
    Tokens tokens;
  };

  void exchange(const QHttpServerRequest& request, QTcpSocket* socket);
  // The grant a token request may exchange, or the error the endpoint answers with.
  std::variant<Grant, std::string> grantFor(const Parameters& form);

  std::string _clientId;
  std::string _clientSecret;
  Tokens _tokens;
  quint16 _port = 0;
  bool _decline = false;
  std::vector<std::pair<std::string, std::string>> _redirectExtras;
  int _issued = 0;
  std::map<std::string, Grant> _grants;  // by unused code
  std::vector<Parameters> _authorizations;
  std::vector<Parameters> _tokenRequests;
};

}  // namespace zovra::peers
