#include "portal_sign_in/success_page.h"

#include <QString>

namespace zovra::portal_sign_in {

namespace {

// The whole page as a raw literal; %1 and %2 are QString::arg placeholders, and no other % in it
// is followed by a digit.
constexpr const char* kPage = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<meta name="color-scheme" content="light">
<title>Successfully Authenticated!</title>
<style>
  *, *::before, *::after {
    box-sizing: border-box;
  }
  html, body {
    height: 100%;
    margin: 0;
  }
  body {
    display: flex;
    align-items: center;
    justify-content: center;
    padding: 16px;
    background: #f4f5f7;
    color: #202124;
    font-family: -apple-system, BlinkMacSystemFont, "Segoe UI", Roboto, "Noto Sans", Ubuntu, Cantarell, Helvetica, Arial, sans-serif;
    -webkit-font-smoothing: antialiased;
  }
  .box {
    width: 50%;
    min-width: 280px;
    max-width: 600px;
    padding: 24px;
    background: #ffffff;
    border: 1px solid #dadce0;
    border-radius: 8px;
    box-shadow: 0 4px 16px rgba(0, 0, 0, 0.08);
    text-align: center;
    overflow-wrap: anywhere;
  }
  h1 {
    margin: 0 0 16px;
    font-size: 24px;
    font-weight: 600;
    line-height: 1.3;
    letter-spacing: -0.01em;
    color: #188038;
  }
  p {
    margin: 12px 0 0;
    font-size: 16px;
    line-height: 1.5;
    color: #3c4043;
  }
  a {
    color: #1a73e8;
    text-decoration: none;
    word-break: break-all;
  }
  a:hover, a:focus {
    text-decoration: underline;
  }
  @media (max-width: 560px) {
    h1 {
      font-size: 20px;
    }
    p {
      font-size: 15px;
    }
  }
</style>
</head>
<body>
<div class="box">
<h1>Successfully Authenticated!</h1>
<p>If this is your first time signing in, please complete your account setup at <a href="%1">%2</a></p>
<p>Otherwise you may now safely close this window.</p>
</div>
</body>
</html>
)";

QString portalPage(const std::string& portalBaseUrl) {
  QString base = QString::fromStdString(portalBaseUrl);
  while (base.endsWith(QLatin1Char('/'))) base.chop(1);
  return base + QStringLiteral("/portal");
}

QString withoutScheme(const QString& address) {
  const qsizetype separator = address.indexOf(QStringLiteral("://"));
  return separator < 0 ? address : address.mid(separator + 3);
}

}  // namespace

std::string successPage(const std::string& portalBaseUrl) {
  // Both values are HTML-escaped, so quotes, ampersands and angle brackets in the configured
  // address stay text; %1 fills the href and %2 the visible link text.
  const QString page = portalPage(portalBaseUrl);
  // One pass, so that nothing in the address is read as a placeholder.
  return QString::fromUtf8(kPage).arg(page.toHtmlEscaped(), withoutScheme(page).toHtmlEscaped()).toStdString();
}

}  // namespace zovra::portal_sign_in
