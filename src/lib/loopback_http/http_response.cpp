#include "loopback_http/http_response.h"

#include <utility>

namespace zovra::loopback_http {

HttpResponse HttpResponse::page(QByteArray html) {
  return {"200 OK", "text/html; charset=utf-8", std::move(html), {}};
}

HttpResponse HttpResponse::refusal(QByteArray status, QByteArray extraHeaders) {
  QByteArray body = status + "\n";
  return {std::move(status), "text/plain; charset=utf-8", std::move(body), std::move(extraHeaders)};
}

QByteArray HttpResponse::serialized() const {
  // The address that reached a listener can hold tokens: pages are neither kept nor allowed
  // to pass it on as a referrer.
  return "HTTP/1.1 " + status + "\r\nContent-Type: " + contentType +
         "\r\nContent-Length: " + QByteArray::number(body.size()) +
         "\r\nCache-Control: no-store\r\nReferrer-Policy: no-referrer\r\nX-Content-Type-Options: nosniff\r\n" +
         extraHeaders + "Connection: close\r\n\r\n" + body;
}

}  // namespace zovra::loopback_http
