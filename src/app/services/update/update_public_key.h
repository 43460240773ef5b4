#pragma once

#include <QByteArray>

namespace zovra::app {

// The publisher's public key (PEM) that every portable update must verify against, built in
// from the PEM file named by the CMake setting ZOVRA_UPDATE_PUBLIC_KEY. Empty when the build
// had none: such a copy never installs an update.
QByteArray builtInUpdatePublicKey();

}  // namespace zovra::app
