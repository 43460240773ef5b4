#pragma once

#include <string>

#include <QNetworkAccessManager>
#include <QCoro/QCoroTask>

#include "backend/core/http_exchange.h"
#include "backend/storage/storage.h"

namespace zovra::backend {

// The storage service's REST calls for one bucket. Lives on the loop.
class StorageClient {
 public:
  StorageClient(StorageSettings settings, IdTokenProvider idToken);

  QCoro::Task<StorageMetadata> upload(std::string path, QByteArray data, std::string contentType);
  QCoro::Task<std::string> downloadUrl(std::string path);

 private:
  QCoro::Task<QNetworkRequest> authorized(QUrl url);
  QUrl objectUrl(const std::string& path) const;

  StorageSettings _settings;
  IdTokenProvider _idToken;
  QNetworkAccessManager _network;
};

}  // namespace zovra::backend
