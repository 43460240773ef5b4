#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <google/firestore/v1/firestore.grpc.pb.h>
#include <QCoro/QCoroTask>

#include "backend/core/id_token_provider.h"
#include "backend/firestore/firestore_settings.h"
#include "backend/firestore/grpc_connection.h"

namespace zovra::backend {

using CallMetadata = std::vector<std::pair<std::string, std::string>>;

// The document database's gRPC service: its connection, the resource names of this project's
// database, and the calls the kit makes. Calls run on gRPC's threads; their results come back
// to the loop through deliverToLoop, and failures arrive as FirestoreError. Every request has
// the settings' time limit.
class FirestoreClient {
 public:
  FirestoreClient(FirestoreSettings settings, IdTokenProvider idToken);

  const FirestoreSettings& settings() const { return _settings; }
  const std::string& databaseName() const { return _databaseName; }
  const std::string& documentsRoot() const { return _documentsRoot; }
  std::string documentName(const std::string& path) const;
  // The path below the database of a document's resource name.
  std::string pathOf(const std::string& documentName) const;

  // Completes when the database has applied every write, atomically. Fails with unavailable
  // when the database could not be reached (nothing was sent), with outcome-unknown when the
  // connection failed or stayed silent after the writes were sent (they may have been
  // applied), or with the database's refusal. An aborted commit is sent again a few times.
  QCoro::Task<void> commit(std::vector<v1::Write> writes);
  QCoro::Task<std::optional<v1::Document>> getDocument(std::string name);
  QCoro::Task<std::vector<v1::Document>> runQuery(std::string parent, v1::StructuredQuery query);

  // The headers of one call: the database's routing headers and the ID token when signed in.
  QCoro::Task<CallMetadata> callMetadata();
  // Made on the first call, so that gRPC's start-up and the channel cost nothing until the
  // application first reaches the database.
  GrpcConnection& connection();

 private:
  QCoro::Task<void> commitOnce(const v1::CommitRequest& request, const CallMetadata& metadata);

  FirestoreSettings _settings;
  IdTokenProvider _idToken;
  std::string _databaseName;
  std::string _documentsRoot;
  std::shared_ptr<GrpcConnection> _connection;
};

void applyMetadata(grpc::ClientContext& context, const CallMetadata& metadata);

}  // namespace zovra::backend
