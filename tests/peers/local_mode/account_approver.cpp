/*
 * Polls the Firestore emulator's users collection every 250 ms and, for each document whose
 * isApproved is not true and that it has not handled yet, sends a PATCH that sets isApproved and
 * fills missing flags with false. _looking keeps a single listing in flight at a time. _approved
 * holds documents already patched or being patched, so a later poll does not send the same PATCH
 * again, and a failed PATCH removes its entry so the next poll tries again.
 */
#include "peers/local_mode/account_approver.h"

#include <iostream>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>

namespace zovra::peers {
namespace {

using namespace std::chrono_literals;

// A missing field, or one without a booleanValue, reads as false, so such a document counts as not
// approved.
bool isTrue(const QJsonObject& fields, const char* name) {
  return fields.value(QLatin1String(name)).toObject().value("booleanValue").toBool();
}

}  // namespace

AccountApprover::AccountApprover(const std::string& firestoreHost, const QString& projectId)
    : _users(QString::fromStdString("http://" + firestoreHost) + "/v1/projects/" + projectId +
             "/databases/(default)/documents/users") {
  _timer.setInterval(250ms);
  connect(&_timer, &QTimer::timeout, this, &AccountApprover::look);
  _timer.start();
}

void AccountApprover::look() {
  if (_looking) return;
  _looking = true;
  // Reads only the first page, up to 300 documents.
  QNetworkReply* reply = _network.get(QNetworkRequest(QUrl(_users + "?pageSize=300")));
  connect(reply, &QNetworkReply::finished, this, [this, reply] {
    reply->deleteLater();
    _looking = false;
    // A body without a documents array yields an empty list, and nothing is approved in this
    // round.
    const QJsonArray documents = QJsonDocument::fromJson(reply->readAll()).object().value("documents").toArray();
    for (const QJsonValue& document : documents) {
      const QString name = document.toObject().value("name").toString();
      const QJsonObject fields = document.toObject().value("fields").toObject();
      if (!name.isEmpty() && !isTrue(fields, "isApproved") && !_approved.contains(name)) approve(name, fields);
    }
  });
}

void AccountApprover::approve(const QString& documentName, const QJsonObject& fields) {
  _approved.insert(documentName);
  QJsonObject update{{"isApproved", QJsonObject{{"booleanValue", true}}}};
  for (const char* flag : {"isDeveloper", "debugMode", "onBoardingCompleted"}) {
    if (!fields.contains(QLatin1String(flag))) update[QLatin1String(flag)] = QJsonObject{{"booleanValue", false}};
  }
  QUrlQuery mask;
  // The mask names every field sent, so the PATCH changes only these and keeps the record's other
  // fields.
  for (const QString& field : update.keys()) mask.addQueryItem("updateMask.fieldPaths", field);
  // A Firestore document name is already the full path from projects/ on, so it is appended to
  // /v1/ on the emulator's host.
  QUrl address(QStringLiteral("http://") + QUrl(_users).authority() + "/v1/" + documentName);
  address.setQuery(mask);
  QNetworkRequest request(address);
  request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
  const QByteArray body = QJsonDocument(QJsonObject{{"fields", update}}).toJson(QJsonDocument::Compact);
  QNetworkReply* reply = _network.sendCustomRequest(request, "PATCH", body);
  // Only the last path segment, the document id, is printed.
  const QString uid = documentName.section('/', -1);
  connect(reply, &QNetworkReply::finished, this, [this, reply, uid, documentName] {
    reply->deleteLater();
    if (reply->error() == QNetworkReply::NoError) {
      std::cout << "Local mode: approved the account " << uid.toStdString() << ", as an administrator would."
                << std::endl;
    } else {
      std::cout << "Local mode: the account " << uid.toStdString()
                << " could not be approved: " << reply->errorString().toStdString() << std::endl;
      _approved.erase(documentName);
    }
  });
}

}  // namespace zovra::peers
