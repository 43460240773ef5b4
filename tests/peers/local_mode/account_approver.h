#pragma once

#include <set>
#include <string>

#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QTimer>

namespace zovra::peers {

// Local mode has no administrator: each account that signs in is approved, as an administrator
// approves it in the console, with the flags such a record carries (not a developer, no debug
// mode, onboarding not yet done) where it lacks them. Watches the users of the Firestore
// emulator's project through its REST interface, and says each approval on the terminal (by
// uid, never a name or an address).
class AccountApprover final : public QObject {
 public:
  AccountApprover(const std::string& firestoreHost, const QString& projectId);

 private:
  void look();
  void approve(const QString& documentName, const QJsonObject& fields);

  QString _users;
  QNetworkAccessManager _network;
  QTimer _timer;
  bool _looking = false;
  std::set<QString> _approved;
};

}  // namespace zovra::peers
