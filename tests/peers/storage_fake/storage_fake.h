#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QString>

namespace zovra::testing {

// The object storage service's REST calls that the kit makes, on 127.0.0.1: upload
// (POST /v0/b/{bucket}/o?name=...), the object's metadata (GET /v0/b/{bucket}/o/{path}) and
// the download address (the same with alt=media&token=...). Objects live in memory.
class StorageFake : public QAbstractHttpServer {
 public:
  struct StoredObject {
    QByteArray data;
    QByteArray contentType;
    QString downloadToken;
  };

  explicit StorageFake(QString bucket);

  std::string baseUrl() const;
  const std::map<QString, StoredObject>& objects() const { return _objects; }
  // From now on every call must carry "Authorization: Firebase <token>", as the bucket's rules would demand.
  void requireIdToken(QByteArray token) { _requiredToken = std::move(token); }
  // From now on an upload to `name` is refused, as the bucket's rules would refuse it.
  void refuseUploadsTo(QString name) { _refusedNames.insert(std::move(name)); }

 protected:
  bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
  void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

 private:
  QString _bucket;
  quint16 _port = 0;
  std::optional<QByteArray> _requiredToken;
  std::set<QString> _refusedNames;
  std::map<QString, StoredObject> _objects;
};

}  // namespace zovra::testing
