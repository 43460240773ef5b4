#pragma once

#include <memory>
#include <string>

#include "backend/core/id_token_provider.h"
#include "backend/storage/storage_reference.h"

namespace zovra::backend {

struct StorageSettings {
  std::string baseUrl;  // the REST service's address, without a trailing "/"
  std::string bucket;
};

class StorageClient;

// The object storage of one bucket. A value: copies share one connection.
class Storage {
 public:
  // `idToken` gives the signed-in user's ID token for each request; it may be empty (no user).
  Storage(StorageSettings settings, IdTokenProvider idToken);

  // The object at `path` ("debug_logs/t1/0.jpg"); throws StorageError (invalid-argument) for
  // an empty path.
  StorageReference ref(const std::string& path) const;

 private:
  std::shared_ptr<StorageClient> _client;
};

}  // namespace zovra::backend
