#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QCoro/QCoroTask>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>
#include <gtest/gtest.h>

#include "app/repositories/firebase_auth_repository.h"
#include "async/loop.h"
#include "plugins/link_opener/link_opener_plugin.h"

namespace zovra::app {

// The link opener of a test, playing the user's browser: it records what it is asked and,
// on opening a link, does what the test scripted (load the page, follow it to the loopback
// server, or nothing, as a user who walks away).
class BrowserLinkOpener final : public plugins::LinkOpenerPlugin {
 public:
  using OnOpen = std::function<void(BrowserLinkOpener& browser, const std::string& url)>;

  QCoro::Task<bool> canOpenUrl(std::string url) override {
    co_await async::nextTurn();
    checked.push_back(url);
    co_return launchable;
  }

  QCoro::Task<void> openUrl(std::string url) override {
    co_await async::nextTurn();
    opened.push_back(url);
    if (onOpen) onOpen(*this, url);
  }

  // Loads a page as the browser does, following redirects.
  QNetworkReply* load(const std::string& url) {
    _pages.emplace_back(_network.get(QNetworkRequest(QUrl(QString::fromStdString(url)))));
    return _pages.back().get();
  }

  static int statusOf(QNetworkReply* page) {
    EXPECT_TRUE(QTest::qWaitFor([page] { return page->isFinished(); }));
    return page->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  }

  QNetworkReply* lastPage() const { return _pages.empty() ? nullptr : _pages.back().get(); }

  bool launchable = true;
  OnOpen onOpen;
  std::vector<std::string> checked;
  std::vector<std::string> opened;

 private:
  QNetworkAccessManager _network;
  std::vector<std::unique_ptr<QNetworkReply>> _pages;
};

// A sign-in left running while the test moves the clock.
class BackgroundSignIn {
 public:
  using Start = std::function<QCoro::Task<std::optional<backend::SignInResult>>()>;

  explicit BackgroundSignIn(Start start) {
    [](Start begin, std::shared_ptr<State> state) -> QCoro::Task<void> {
      state->result = co_await begin();
      state->done = true;
    }(std::move(start), _state);
  }

  bool done() const { return _state->done; }
  const std::optional<backend::SignInResult>& result() const { return _state->result; }

 private:
  struct State {
    bool done = false;
    std::optional<backend::SignInResult> result;
  };
  std::shared_ptr<State> _state = std::make_shared<State>();
};

// No session bus: the credential store fails at once and no keyring of the user is touched.
class UnreachableCredentialStore : public ::testing::Environment {
 public:
  void SetUp() override {
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/zovra-test-bus");
    qunsetenv("DISPLAY");
  }
};

// Sign-in settings of a test that signs in through `portal` only: no Google client.
inline SignInSettings portalSettings(std::string portal) {
  SignInSettings settings;
  settings.webPortalAddress = std::move(portal);
  return settings;
}

// The loopback port that the portal URL names.
inline quint16 portOf(const std::string& portalUrl) {
  return QUrlQuery(QUrl(QString::fromStdString(portalUrl))).queryItemValue("port").toUShort();
}

// The state that the portal URL carries for the portal to echo.
inline std::string stateOf(const std::string& portalUrl) {
  return QUrlQuery(QUrl(QString::fromStdString(portalUrl))).queryItemValue("state").toStdString();
}

inline std::string callbackAddress(const std::string& portalUrl, const std::string& target) {
  return "http://127.0.0.1:" + std::to_string(portOf(portalUrl)) + target;
}

// The browser that the portal sends back: it loads `target` on the loopback server.
inline BrowserLinkOpener::OnOpen returnTo(std::string target) {
  return [target](BrowserLinkOpener& browser, const std::string& url) { browser.load(callbackAddress(url, target)); };
}

inline bool portIsFree(quint16 port) {
  QTcpServer probe;
  return probe.listen(QHostAddress::LocalHost, port);
}

// The first of the secrets that shows in `output`.
inline std::optional<std::string> leakedSecret(const std::string& output, const std::vector<std::string>& secrets) {
  for (const std::string& secret : secrets)
    if (output.find(secret) != std::string::npos) return secret;
  return std::nullopt;
}

}  // namespace zovra::app
