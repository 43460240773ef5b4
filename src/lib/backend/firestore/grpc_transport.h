#pragma once

#include <memory>

#include "backend/core/id_token_provider.h"
#include "backend/firestore/firestore_settings.h"
#include "backend/firestore/firestore_transport.h"

// The kit's gRPC half: the transport over the database's gRPC service, in a library of its own
// beside the kit. gRPC, protobuf and their libraries come with it: the kit loads it with the
// first database call (TransportOnFirstUse), so the authentication and storage half stays light.
namespace zovra::backend {

inline constexpr const char* kGrpcTransportLibrary = "libbackend_kit_grpc.so";
inline constexpr const char* kMakeGrpcTransport = "zovra_make_grpc_transport";
using MakeGrpcTransport = void(const FirestoreSettings&, const IdTokenProvider&, std::shared_ptr<FirestoreTransport>&);

}  // namespace zovra::backend

extern "C" zovra::backend::MakeGrpcTransport zovra_make_grpc_transport;
