#pragma once

#include <functional>
#include <memory>

#include <google/firestore/v1/firestore.grpc.pb.h>

#include "backend/firestore/firestore_client.h"

namespace zovra::backend {

// One open Listen stream: sends its one request, then reads until the stream ends. Every
// response and the final status are handed to the loop in arrival order; the handlers run there.
class ListenCall final : public grpc::ClientBidiReactor<v1::ListenRequest, v1::ListenResponse>,
                         public std::enable_shared_from_this<ListenCall> {
 public:
  using ResponseHandler = std::function<void(const v1::ListenResponse&)>;
  using ClosedHandler = std::function<void(const grpc::Status&)>;

  static std::shared_ptr<ListenCall> open(v1::Firestore::Stub& stub, const CallMetadata& metadata,
                                          v1::ListenRequest request, ResponseHandler onResponse,
                                          ClosedHandler onClosed);

  // Ends the stream from the client side; safe from any thread and after the stream ended.
  void cancel();

  // Not for callers: the stream must be created through open().
  ListenCall(v1::ListenRequest request, ResponseHandler onResponse, ClosedHandler onClosed);

 private:
  void OnWriteDone(bool ok) override;
  void OnReadDone(bool ok) override;
  void OnDone(const grpc::Status& status) override;

  grpc::ClientContext _context;
  v1::ListenRequest _request;
  v1::ListenResponse _response;
  ResponseHandler _onResponse;
  ClosedHandler _onClosed;
  std::shared_ptr<ListenCall> _keepAlive;  // gRPC holds the reactor until OnDone
};

}  // namespace zovra::backend
