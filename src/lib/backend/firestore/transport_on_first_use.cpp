/*
 * Loads the gRPC transport library at the first database call, then forwards every call to the
 * transport that library builds. loaded() is the single way in: it caches the transport in _loaded
 * and turns a load failure into a FirestoreError. The awaited calls let that error fail their
 * task, while the listening calls pass it through listenOnLoaded to the error handler on a later
 * loop turn.
 */
#include "backend/firestore/transport_on_first_use.h"

#include <dlfcn.h>

#include <filesystem>

#include "backend/core/backend_error.h"
#include "backend/core/loop_completion.h"
#include "backend/firestore/grpc_transport.h"
#include "system_library/system_library.h"

namespace zovra::backend {
namespace {

// The gRPC half sits beside the kit, wherever the kit was loaded from.
std::string grpcTransportLibrary() {
  // dladdr on a function of this file names the shared object that holds it. If that fails, the
  // bare file name is left to the dynamic loader's search.
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&grpcTransportLibrary), &info) || !info.dli_fname) return kGrpcTransportLibrary;
  return (std::filesystem::path(info.dli_fname).parent_path() / kGrpcTransportLibrary).string();
}

// Listening never reports inside the subscriber's call: the failure comes on a later turn.
FirestoreTransport::StopListening failLater(FirestoreTransport::ErrorHandler onError) {
  // current_exception has a value only inside a handler, so this must be called from a catch
  // block, as listenOnLoaded does. The returned stop function does nothing, since no listening was
  // started.
  deliverToLoop([onError = std::move(onError), error = std::current_exception()] { onError(error); });
  return [] {};
}

}  // namespace

TransportOnFirstUse::TransportOnFirstUse(FirestoreSettings settings, IdTokenProvider idToken)
    : _settings(std::move(settings)), _idToken(std::move(idToken)) {}

std::shared_ptr<FirestoreTransport> TransportOnFirstUse::loaded() {
  if (_loaded) return _loaded;
  try {
    // Stays loaded for the life of the process, as if the kit had linked it.
    static const system_library::SystemLibrary library(grpcTransportLibrary());
    library.function<MakeGrpcTransport>(kMakeGrpcTransport)(_settings, _idToken, _loaded);
  } catch (const system_library::SystemLibraryError& error) {
    throw FirestoreError(ErrorCode::Internal, std::string("The document database cannot be reached: its client library "
                                                          "did not load (") +
                                                  error.what() + "). Reinstall Zovra.");
  }
  return _loaded;
}

QCoro::Task<void> TransportOnFirstUse::commit(std::vector<WriteBatch::Operation> operations) {
  // The local shared_ptr keeps the transport alive for the whole await.
  const std::shared_ptr<FirestoreTransport> transport = loaded();
  co_await transport->commit(std::move(operations));
}

QCoro::Task<std::optional<ValueMap>> TransportOnFirstUse::getDocument(std::string path) {
  const std::shared_ptr<FirestoreTransport> transport = loaded();
  co_return co_await transport->getDocument(std::move(path));
}

QCoro::Task<std::vector<StoredDocument>> TransportOnFirstUse::runQuery(Query query) {
  const std::shared_ptr<FirestoreTransport> transport = loaded();
  co_return co_await transport->runQuery(std::move(query));
}

FirestoreTransport::StopListening TransportOnFirstUse::listenToDocument(std::string path, DocumentsHandler onDocuments,
                                                                        ErrorHandler onError) {
  return listenOnLoaded(
      [&](FirestoreTransport& transport) {
        return transport.listenToDocument(std::move(path), std::move(onDocuments), onError);
      },
      onError);
}

FirestoreTransport::StopListening TransportOnFirstUse::listenToQuery(Query query, DocumentsHandler onDocuments,
                                                                     ErrorHandler onError) {
  return listenOnLoaded(
      [&](FirestoreTransport& transport) {
        return transport.listenToQuery(std::move(query), std::move(onDocuments), onError);
      },
      onError);
}

FirestoreTransport::StopListening TransportOnFirstUse::listenOnLoaded(
    const std::function<StopListening(FirestoreTransport&)>& listen, const ErrorHandler& onError) {
  std::shared_ptr<FirestoreTransport> transport;
  try {
    transport = loaded();
  } catch (const FirestoreError&) {
    return failLater(onError);
  }
  return listen(*transport);
}

}  // namespace zovra::backend
