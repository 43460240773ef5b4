#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <QByteArray>
#include <QCoro/QCoroTask>

namespace zovra::backend {

class StorageClient;

// What the storage service holds about a stored object.
struct StorageMetadata {
  std::string bucket;
  std::string fullPath;
  std::string contentType;
  std::int64_t size = 0;

  bool operator==(const StorageMetadata&) const = default;
};

// One object of the bucket by its path. A value; its operations keep what they need.
// Failures arrive as StorageError.
class StorageReference {
 public:
  StorageReference(std::shared_ptr<StorageClient> client, std::string path);

  const std::string& fullPath() const { return _path; }
  std::string name() const;

  // Stores `data` as the object, replacing what was there.
  QCoro::Task<StorageMetadata> putData(QByteArray data, std::string contentType) const;
  // The address at which anyone holding it can download the object.
  QCoro::Task<std::string> downloadUrl() const;

 private:
  std::shared_ptr<StorageClient> _client;
  std::string _path;
};

}  // namespace zovra::backend
