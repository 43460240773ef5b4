#include "backend/firestore/listen_call.h"

#include <grpcpp/impl/codegen/proto_utils.h>

#include "backend/core/loop_completion.h"

namespace zovra::backend {
namespace {

constexpr const char* kListenMethod = "/google.firestore.v1.Firestore/Listen";

}  // namespace

ListenCall::ListenCall(std::shared_ptr<grpc::Channel> channel, ResponseHandler onResponse, ClosedHandler onClosed)
    : _stub(std::move(channel)), _onResponse(std::move(onResponse)), _onClosed(std::move(onClosed)) {}

std::shared_ptr<ListenCall> ListenCall::open(std::shared_ptr<grpc::Channel> channel, const CallMetadata& metadata,
                                             const v1::ListenRequest& request, ResponseHandler onResponse,
                                             ClosedHandler onClosed) {
  auto call = std::make_shared<ListenCall>(std::move(channel), std::move(onResponse), std::move(onClosed));
  bool own = false;
  // A request of a few names and a token always encodes.
  (void)grpc::SerializationTraits<v1::ListenRequest>::Serialize(request, &call->_request, &own);
  call->_keepAlive = call;
  applyMetadata(call->_context, metadata);
  // While the network is down the stream waits for the channel to connect, rather than fail
  // at once and wait out a growing delay after the network came back.
  call->_context.set_wait_for_ready(true);
  call->_stub.PrepareBidiStreamingCall(&call->_context, kListenMethod, grpc::StubOptions(), call.get());
  call->StartWrite(&call->_request);
  call->StartRead(&call->_response);
  call->StartCall();
  return call;
}

void ListenCall::cancel() {
  _context.TryCancel();
}

void ListenCall::OnWriteDone(bool) {}

void ListenCall::OnReadDone(bool ok) {
  if (!ok) return;
  v1::ListenResponse response;
  if (!grpc::SerializationTraits<v1::ListenResponse>::Deserialize(&_response, &response).ok()) {
    // The stream is of no more use (its framing may be lost too) and only this side can end it.
    _unreadable = true;
    _context.TryCancel();
    return;
  }
  deliverToLoop([handler = _onResponse, response = std::move(response)] { handler(response); });
  _response.Clear();
  StartRead(&_response);
}

void ListenCall::OnDone(const grpc::Status& status) {
  grpc::Status reported =
      _unreadable ? grpc::Status(grpc::StatusCode::INTERNAL, "The database sent a response that could not be read")
                  : status;
  deliverToLoop([handler = _onClosed, reported = std::move(reported)] { handler(reported); });
  _keepAlive.reset();
}

}  // namespace zovra::backend
