/*
 * Parses and rebuilds the reporting address. parseDsn checks a DSN and splits it into fields,
 * envelopeUrl builds the ingestion endpoint from those fields, and toString gives the address back
 * with no password part.
 */
#include "error_reporting/dsn.h"

#include <QHostAddress>

namespace zovra::error_reporting {

QUrl Dsn::envelopeUrl() const {
  QUrl url;
  url.setScheme(scheme);
  url.setHost(host);
  url.setPort(port);
  url.setPath(path + QStringLiteral("/api/") + projectId + QStringLiteral("/envelope/"));
  return url;
}

QString Dsn::toString() const {
  QUrl url;
  url.setScheme(scheme);
  url.setUserName(publicKey);
  url.setHost(host);
  url.setPort(port);
  url.setPath(path + u'/' + projectId);
  return url.toString();
}

Dsn parseDsn(const std::string& text) {
  const QUrl url(QString::fromStdString(text).trimmed(), QUrl::StrictMode);
  if (!url.isValid()) throw DsnError("the DSN is not a valid address");
  const QString scheme = url.scheme();
  if (scheme != u"https" && scheme != u"http") throw DsnError("the DSN is not an HTTPS address");
  if (url.host().isEmpty()) throw DsnError("the DSN names no host");
  if (scheme == u"http" && url.host() != u"localhost" && !QHostAddress(url.host()).isLoopback()) {
    throw DsnError("the DSN is not an HTTPS address");
  }
  if (url.userName().isEmpty()) throw DsnError("the DSN has no public key");
  QString path = url.path();
  while (path.endsWith(u'/')) path.chop(1);
  // Trailing slashes are stripped first, so "/sub/42/" and "/sub/42" both give project "42" with
  // path "/sub".
  const qsizetype slash = path.lastIndexOf(u'/');
  const QString projectId = path.mid(slash + 1);
  if (slash < 0 || projectId.isEmpty()) throw DsnError("the DSN has no project id");
  Dsn dsn;
  dsn.scheme = scheme;
  // Only the user name is taken; a password in the address is never read.
  dsn.publicKey = url.userName();
  dsn.host = url.host();
  dsn.port = url.port();
  dsn.path = path.left(slash);
  dsn.projectId = projectId;
  return dsn;
}

}  // namespace zovra::error_reporting
