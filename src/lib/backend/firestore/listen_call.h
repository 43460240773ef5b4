#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include <google/firestore/v1/firestore.pb.h>
#include <grpcpp/channel.h>
#include <grpcpp/generic/generic_stub.h>
#include <grpcpp/support/byte_buffer.h>

#include "backend/firestore/firestore_client.h"

namespace zovra::backend {

// One open Listen stream: sends its one request, then reads until the stream ends. Every
// response and the final status are handed to the loop in arrival order; the handlers run there.
// It reads the responses as bytes and decodes them itself: gRPC would fail the read of a response
// that does not decode but leave the stream open, and the server would never end it.
class ListenCall final : public grpc::ClientBidiReactor<grpc::ByteBuffer, grpc::ByteBuffer>,
                         public std::enable_shared_from_this<ListenCall> {
 public:
  using ResponseHandler = std::function<void(const v1::ListenResponse&)>;
  using ClosedHandler = std::function<void(const grpc::Status&)>;

  static std::shared_ptr<ListenCall> open(std::shared_ptr<grpc::Channel> channel, const CallMetadata& metadata,
                                          const v1::ListenRequest& request, ResponseHandler onResponse,
                                          ClosedHandler onClosed);

  // Ends the stream from the client side; safe from any thread and after the stream ended.
  void cancel();

  // Not for callers: the stream must be created through open().
  ListenCall(std::shared_ptr<grpc::Channel> channel, ResponseHandler onResponse, ClosedHandler onClosed);

 private:
  void OnWriteDone(bool ok) override;
  void OnReadDone(bool ok) override;
  void OnDone(const grpc::Status& status) override;

  grpc::GenericStub _stub;  // holds the channel for as long as the call runs
  grpc::ClientContext _context;
  grpc::ByteBuffer _request;
  grpc::ByteBuffer _response;
  ResponseHandler _onResponse;
  ClosedHandler _onClosed;
  std::atomic<bool> _unreadable = false;
  std::shared_ptr<ListenCall> _keepAlive;  // gRPC holds the reactor until OnDone
};

}  // namespace zovra::backend
