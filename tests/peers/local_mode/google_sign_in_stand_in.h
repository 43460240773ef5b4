#pragma once

#include <map>
#include <string>

#include "peers/google_oauth/google_oauth_fake.h"

namespace zovra::peers {

// Google's sign-in page as local mode offers it, on 127.0.0.1: a page that a person fills in
// with a name and an e-mail address in the browser, labelled on its face as a local stand-in
// and not Google, and Google's token endpoint behind it, which hands out an unsigned ID token
// for that person (the Auth emulator takes it). Nothing typed there leaves the computer.
class GoogleSignInStandIn final : public GoogleOAuthFake {
 public:
  GoogleSignInStandIn(std::string clientId, std::string clientSecret);

  // "http://127.0.0.1:<port>"
  std::string address() const;

 protected:
  bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
  void authorize(const Parameters& query, const QHttpServerRequest& request, QTcpSocket* socket) override;

 private:
  void consent(const QHttpServerRequest& request, QTcpSocket* socket);

  quint16 _port = 0;
  // The authorization requests whose page is open, by the id its form sends back.
  std::map<std::string, Parameters> _open;
};

}  // namespace zovra::peers
