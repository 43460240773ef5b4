#include "backend/firestore/listen_call.h"

#include "backend/core/loop_completion.h"

namespace zovra::backend {

ListenCall::ListenCall(v1::ListenRequest request, ResponseHandler onResponse, ClosedHandler onClosed)
    : _request(std::move(request)), _onResponse(std::move(onResponse)), _onClosed(std::move(onClosed)) {}

std::shared_ptr<ListenCall> ListenCall::open(v1::Firestore::Stub& stub, const CallMetadata& metadata,
                                             v1::ListenRequest request, ResponseHandler onResponse,
                                             ClosedHandler onClosed) {
  auto call = std::make_shared<ListenCall>(std::move(request), std::move(onResponse), std::move(onClosed));
  call->_keepAlive = call;
  applyMetadata(call->_context, metadata);
  // While the network is down the stream waits for the channel to connect, rather than fail
  // at once and wait out a growing delay after the network came back.
  call->_context.set_wait_for_ready(true);
  stub.async()->Listen(&call->_context, call.get());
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
  deliverToLoop([handler = _onResponse, response = std::move(_response)] { handler(response); });
  _response.Clear();
  StartRead(&_response);
}

void ListenCall::OnDone(const grpc::Status& status) {
  deliverToLoop([handler = _onClosed, status] { handler(status); });
  _keepAlive.reset();
}

}  // namespace zovra::backend
