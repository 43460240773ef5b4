#pragma once

#include <memory>

#include <QString>

#include "support/peers/peer_process.h"

namespace zovra::testing {

// The machine's Cloud Firestore emulator on a port of its own.
class FirestoreEmulator {
 public:
  static constexpr const char* kProjectId = "demo-zovra";

  // Starts it on a free port, with the security rules of `rulesFile` when one is given (by
  // default everything is allowed); it stops when this object ends.
  void start(const QString& rulesFile = {});
  quint16 port() const { return _port; }
  std::string host() const;
  // Deletes every document of the project.
  void reset() const;

 private:
  quint16 _port = 0;
  std::unique_ptr<PeerProcess> _process;
};

}  // namespace zovra::testing
