/*
 * Decides which links may be opened and how a link is named in messages. isAllowedLink accepts
 * http and https with a host, and accepts mailto only when isAllowedMail finds comma-separated
 * plain addresses and at most one subject and one body. describeLink works on the raw text, so it
 * also names links that do not parse, and refusalOf wraps that name in the error sentence.
 */
#include "plugins/link_opener/allowed_link.h"

#include <algorithm>

#include <QRegularExpression>
#include <QSet>
#include <QUrlQuery>

namespace zovra::plugins {

namespace {

constexpr qsizetype kLongestDescription = 200;

bool isMailAddress(const QString& address) {
  const qsizetype at = address.indexOf(QLatin1Char('@'));
  // Exactly one '@', and not as the first character: "a@b@c" and "@example.org" are both refused.
  if (at <= 0 || at != address.lastIndexOf(QLatin1Char('@'))) return false;
  const QString local = address.left(at);
  const QString domain = address.mid(at + 1);
  const bool localFits = std::all_of(local.begin(), local.end(), [](QChar c) {
    return c.isLetterOrNumber() || QStringLiteral("._+-'").contains(c);
  });
  const bool domainFits = std::all_of(domain.begin(), domain.end(), [](QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char('-');
  });
  // The domain needs at least one character and may not begin or end with a dot, so "user@.org"
  // and "user@org." fail.
  return localFits && domainFits && !domain.isEmpty() && !domain.startsWith(QLatin1Char('.')) &&
         !domain.endsWith(QLatin1Char('.'));
}

// Recipients in the address part only; a subject and a body may be filled in, nothing else
// (no attachments, no copies to others, no headers).
bool isAllowedMail(const QUrl& url) {
  // A mailto link with an authority ("//host") or a fragment is refused.
  if (url.hasFragment() || !url.authority().isEmpty()) return false;
  // An empty path splits into one empty string, which isMailAddress refuses, so a mailto link
  // without a recipient fails.
  const QStringList addresses = url.path(QUrl::FullyDecoded).split(QLatin1Char(','));
  if (!std::all_of(addresses.begin(), addresses.end(), isMailAddress)) return false;
  QSet<QString> fields;
  for (const auto& [name, value] : QUrlQuery(url).queryItems()) {
    const QString field = name.toLower();
    // Names are compared in lower case, so "Subject" and "subject" together count as a duplicate
    // and refuse the link.
    if ((field != QLatin1String("subject") && field != QLatin1String("body")) || fields.contains(field)) return false;
    fields.insert(field);
  }
  return true;
}

}  // namespace

bool isAllowedLink(const QUrl& url) {
  if (!url.isValid()) return false;
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) return !url.host().isEmpty();
  if (scheme == QLatin1String("mailto")) return isAllowedMail(url);
  return false;
}

std::string describeLink(const std::string& link) {
  QString text = QString::fromStdString(link);
  const qsizetype queryOrFragment = text.indexOf(QRegularExpression(QStringLiteral("[?#]")));
  if (queryOrFragment >= 0) text.truncate(queryOrFragment);
  const qsizetype authority = text.indexOf(QStringLiteral("://"));
  if (authority >= 0) {
    const qsizetype pathStart = text.indexOf(QLatin1Char('/'), authority + 3);
    const qsizetype userEnd = text.left(pathStart < 0 ? text.size() : pathStart).lastIndexOf(QLatin1Char('@'));
    if (userEnd > authority) text.remove(authority + 3, userEnd - authority - 2);
  }
  // Control characters become U+FFFD, so none of them reaches the message.
  std::replace_if(text.begin(), text.end(), [](QChar c) { return c.category() == QChar::Other_Control; },
                  QChar(0xFFFD));
  // Longer text keeps its first 200 characters plus an ellipsis, 201 in all.
  if (text.size() > kLongestDescription) text = text.left(kLongestDescription) + QChar(0x2026);
  return text.toStdString();
}

std::string refusalOf(const std::string& link) {
  const std::string name = describeLink(link);
  // A link whose description is empty, such as "" or "?x", is named as an empty link.
  return (name.empty() ? std::string("Refused to open an empty link") : "Refused to open \"" + name + "\"") +
         ": only http and https links with a host, and mailto links with an address and at most a subject and a "
         "body, are opened.";
}

}  // namespace zovra::plugins
