/*
 * Builds handles to single objects of a bucket. The constructor normalises the path once. Each
 * operation starts a free coroutine that holds its own copies of the shared client and the path,
 * so a transfer keeps what it needs after the reference is gone. Uploads and download addresses
 * both go through that one shared client.
 */
#include "backend/storage/storage_reference.h"

#include "backend/core/backend_error.h"
#include "backend/storage/storage_client.h"

namespace zovra::backend {
namespace {

// Strips every leading and trailing slash, so "/a/b/" becomes "a/b"; a path made only of slashes,
// such as "//", ends up empty and is refused like an empty one.
std::string normalised(std::string path) {
  while (!path.empty() && path.front() == '/') path.erase(path.begin());
  while (!path.empty() && path.back() == '/') path.pop_back();
  if (path.empty()) throw StorageError(ErrorCode::InvalidArgument, "invalid-argument", "A storage path is empty");
  return path;
}

// Free coroutines over copies, so that the reference may be dropped while they run.
QCoro::Task<StorageMetadata> upload(std::shared_ptr<StorageClient> client, std::string path, QByteArray data,
                                    std::string contentType) {
  co_return co_await client->upload(std::move(path), std::move(data), std::move(contentType));
}

QCoro::Task<std::string> downloadUrl(std::shared_ptr<StorageClient> client, std::string path) {
  co_return co_await client->downloadUrl(std::move(path));
}

}  // namespace

StorageReference::StorageReference(std::shared_ptr<StorageClient> client, std::string path)
    : _client(std::move(client)), _path(normalised(std::move(path))) {}

// For "debug_logs/t1/0.jpg" this gives "0.jpg"; a path without a slash is its own name.
std::string StorageReference::name() const {
  const auto slash = _path.rfind('/');
  return slash == std::string::npos ? _path : _path.substr(slash + 1);
}

QCoro::Task<StorageMetadata> StorageReference::putData(QByteArray data, std::string contentType) const {
  return upload(_client, _path, std::move(data), std::move(contentType));
}

QCoro::Task<std::string> StorageReference::downloadUrl() const {
  return backend::downloadUrl(_client, _path);
}

}  // namespace zovra::backend
