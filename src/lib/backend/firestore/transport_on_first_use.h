#pragma once

#include <memory>

#include "backend/core/id_token_provider.h"
#include "backend/firestore/firestore_settings.h"
#include "backend/firestore/firestore_transport.h"

namespace zovra::backend {

// The database's transport, made with the first call that reaches the database: it loads the
// kit's gRPC half then (grpc_transport.h). When that library cannot be loaded, the call fails
// with FirestoreError (internal) saying so, and the next call tries again.
class TransportOnFirstUse final : public FirestoreTransport {
 public:
  TransportOnFirstUse(FirestoreSettings settings, IdTokenProvider idToken);

  QCoro::Task<void> commit(std::vector<WriteBatch::Operation> operations) override;
  QCoro::Task<std::optional<ValueMap>> getDocument(std::string path) override;
  QCoro::Task<std::vector<StoredDocument>> runQuery(Query query) override;
  StopListening listenToDocument(std::string path, DocumentsHandler onDocuments, ErrorHandler onError) override;
  StopListening listenToQuery(Query query, DocumentsHandler onDocuments, ErrorHandler onError) override;

 private:
  std::shared_ptr<FirestoreTransport> loaded();
  // Starts a listening on the loaded transport; when it cannot be loaded, the failure goes
  // to `onError` on a later turn.
  StopListening listenOnLoaded(const std::function<StopListening(FirestoreTransport&)>& listen,
                               const ErrorHandler& onError);

  FirestoreSettings _settings;
  IdTokenProvider _idToken;
  std::shared_ptr<FirestoreTransport> _loaded;
};

}  // namespace zovra::backend
