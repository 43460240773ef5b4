#pragma once

#include <optional>
#include <string>
#include <utility>

#include <QByteArray>
#include <QList>
#include <QUrl>

namespace zovra::loopback_http {

// One request head as it arrived on a loopback listener.
struct HttpRequest {
  QByteArray method;
  // The request target as sent: a path with an optional query.
  QByteArray target;
  // The target parsed, for its path and query.
  QUrl url;
  // Header fields in arrival order, names in lower case, values without surrounding blanks.
  QList<std::pair<QByteArray, QByteArray>> headers;

  // The value of a header field; none when absent.
  std::optional<QByteArray> header(const QByteArray& lowerCaseName) const;

  // The decoded value of a query parameter that appears exactly once; none when it is absent
  // or repeated, so that a second copy cannot stand in for the first.
  std::optional<std::string> parameter(const QString& name) const;

  // Reads a head (request line and header fields, without the blank line that ends it). None
  // for anything that is not a well-formed HTTP/1.x request for a path, or that repeats one of
  // the fields the listeners decide by (Host, Origin, Referer).
  static std::optional<HttpRequest> parse(const QByteArray& head);
};

}  // namespace zovra::loopback_http
