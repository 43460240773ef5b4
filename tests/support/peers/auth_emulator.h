#pragma once

#include <memory>

#include <QTemporaryDir>

#include "support/peers/peer_process.h"

namespace zovra::testing {

// The Authentication emulator of the pinned firebase-tools, with every port of its own.
class AuthEmulator {
 public:
  static constexpr const char* kProjectId = "demo-zovra";
  static constexpr const char* kApiKey = "fake-api-key";

  // Starts it on free ports; it stops when this object ends.
  void start();
  quint16 port() const { return _port; }
  std::string identityToolkitUrl() const;
  std::string secureTokenUrl() const;
  // Deletes every account of the project.
  void reset() const;

 private:
  void startOnPorts(quint16 port, quint16 hubPort, quint16 loggingPort);

  quint16 _port = 0;
  std::unique_ptr<QTemporaryDir> _directory;
  std::unique_ptr<PeerProcess> _process;
};

// An identity provider's ID token as the emulator takes it: unsigned, with these claims.
std::string unsignedIdToken(const QByteArray& claimsJson);

}  // namespace zovra::testing
