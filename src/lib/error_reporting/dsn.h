#pragma once

#include <stdexcept>
#include <string>

#include <QString>
#include <QUrl>

namespace zovra::error_reporting {

// The address cannot be used; says what is wrong without quoting it.
class DsnError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Where reports go and under which project key: scheme://publicKey@host[:port][/path]/projectId.
// The service once also took a secret key after the public one ("publicKey:secret@"); such a
// secret is dropped when the address is read, so the client never holds nor sends it.
struct Dsn {
  QString scheme;
  QString publicKey;
  QString host;
  int port = -1;
  QString path;  // before the project id, without its trailing slash; often empty
  QString projectId;

  // scheme://host[:port]/path/api/projectId/envelope/
  QUrl envelopeUrl() const;
  // The address as read, without any secret.
  QString toString() const;

  bool operator==(const Dsn&) const = default;
};

// Reports are sent over HTTPS only; plain HTTP is accepted for a loopback host (a local relay,
// the tests). Throws DsnError.
Dsn parseDsn(const std::string& text);

}  // namespace zovra::error_reporting
