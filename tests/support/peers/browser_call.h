#pragma once

#include <optional>

#include <QByteArray>
#include <QUrl>
#include <QUrlQuery>

namespace zovra::testing {

// What a browser gets for one request, waited for on a loop of its own.
struct BrowserAnswer {
  int status = 0;  // 0 without an answer
  QByteArray body;
  QUrl location;  // of a redirect not followed
};

// A page, or with `form` a form sent as a browser sends it (POST, URL-encoded); redirects are
// followed as a browser follows them, unless asked not to.
BrowserAnswer browserCall(const QUrl& address, const std::optional<QUrlQuery>& form = std::nullopt,
                          bool followRedirects = true);

}  // namespace zovra::testing
