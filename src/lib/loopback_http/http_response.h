#pragma once

#include <QByteArray>

namespace zovra::loopback_http {

// An answer of a loopback listener; every answer closes its connection.
struct HttpResponse {
  QByteArray status;  // "200 OK"
  QByteArray contentType;
  QByteArray body;
  QByteArray extraHeaders;  // whole lines, each ending with CR LF

  // A page for the browser, HTML in UTF-8, with status 200.
  static HttpResponse page(QByteArray html);
  // A refusal: the status as plain text.
  static HttpResponse refusal(QByteArray status, QByteArray extraHeaders = {});

  QByteArray serialized() const;
};

}  // namespace zovra::loopback_http
