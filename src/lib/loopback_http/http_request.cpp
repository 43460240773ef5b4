/*
 * Parses a request head into an HttpRequest. The head is split into CR LF lines, then the request
 * line's method, path and version are checked, then each header field's name and value; the first
 * fault rejects the whole head. Later lookups go through the lowercased header list and the parsed
 * URL's query.
 */
#include "loopback_http/http_request.h"

#include <algorithm>

#include <QUrlQuery>

namespace zovra::loopback_http {

namespace {

// RFC 9110's token characters: method and field names.
bool isToken(const QByteArray& text) {
  // Letters, digits and these symbols only; any other byte, a space included, rejects the text.
  static constexpr std::string_view kSymbols = "!#$%&'*+-.^_`|~";
  return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           kSymbols.find(c) != std::string_view::npos;
  });
}

// Visible characters, blanks and tabs; no line breaks or other control characters.
bool isFieldValue(const QByteArray& text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes from 0x80 up pass, so UTF-8 and other high bytes are let through as they are.
    return byte == '\t' || (byte >= 0x20 && byte != 0x7f);
  });
}

bool isDecidingField(const QByteArray& name) { return name == "host" || name == "origin" || name == "referer"; }

}  // namespace

std::optional<QByteArray> HttpRequest::header(const QByteArray& lowerCaseName) const {
  for (const auto& [name, value] : headers)
    if (name == lowerCaseName) return value;
  return std::nullopt;
}

std::optional<std::string> HttpRequest::parameter(const QString& name) const {
  const QUrlQuery query(url);
  const QStringList values = query.allQueryItemValues(name, QUrl::FullyDecoded);
  // Zero copies or several give none, so a=1&a=2 is refused.
  if (values.size() != 1) return std::nullopt;
  return values.front().toStdString();
}

std::optional<HttpRequest> HttpRequest::parse(const QByteArray& head) {
  // Lines end with CR LF; the head's last line has lost its end with the blank line.
  QList<QByteArray> lines = head.split('\n');
  // Every line except the last must end in CR, so a bare LF anywhere before the end rejects the
  // head.
  for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
    if (!lines[i].endsWith('\r')) return std::nullopt;
    lines[i].chop(1);
  }

  // Exactly three parts after splitting on single spaces; a double space or a space inside the
  // target gives more parts and is rejected.
  const QList<QByteArray> requestLine = lines.front().split(' ');
  // A target starting with // would read as an authority, so only paths that start with a single
  // slash pass.
  if (requestLine.size() != 3 || !isToken(requestLine[0]) || !requestLine[1].startsWith('/') ||
      requestLine[1].startsWith("//") || (requestLine[2] != "HTTP/1.1" && requestLine[2] != "HTTP/1.0"))
    return std::nullopt;
  HttpRequest request;
  request.method = requestLine[0];
  request.target = requestLine[1];
  request.url = QUrl::fromEncoded(request.target, QUrl::StrictMode);
  // StrictMode rejects malformed percent escapes; a relative URL with no fragment means the target
  // held only a path and a query.
  if (!request.url.isValid() || !request.url.isRelative() || request.url.hasFragment()) return std::nullopt;

  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QByteArray& line = lines[i];
    const qsizetype colon = line.indexOf(':');
    // No colon at all, or a colon first (an empty name), rejects the line.
    if (colon <= 0) return std::nullopt;
    const QByteArray name = line.left(colon).toLower();
    // Blanks around the value are trimmed; blanks inside it stay.
    const QByteArray value = line.mid(colon + 1).trimmed();
    if (!isToken(name) || !isFieldValue(value)) return std::nullopt;
    // A second Host, Origin or Referer is refused outright, so no check can read one copy while
    // the handler acts on another; other fields may repeat.
    if (isDecidingField(name) && request.header(name)) return std::nullopt;
    request.headers.append({name, value});
  }
  return request;
}

}  // namespace zovra::loopback_http
