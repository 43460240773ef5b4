#pragma once

#include <QByteArray>
#include <QString>

namespace zovra::testing {

// One HTTP request, waited for on a loop of its own; the status, or 0 without an answer.
int restCall(const QByteArray& verb, const QString& url, const QByteArray& body = {}, QByteArray* answer = nullptr);

}  // namespace zovra::testing
