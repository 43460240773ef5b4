/*
 * Starts the machine's Firestore emulator launcher on a free loopback port, optionally with a
 * rules file. When the launcher ends before printing its ready line, it is retried on a new port.
 * `reset()` clears every document of kProjectId through the emulator's REST endpoint, so it works
 * only after `start()`.
 */
#include "support/peers/firestore_emulator.h"

#include <stdexcept>

#include "support/peers/rest_call.h"

namespace zovra::testing {

void FirestoreEmulator::start(const QString& rulesFile) {
  auto environment = QProcessEnvironment::systemEnvironment();
  // The launcher is a script that starts Java as its child; this way Java too ends with the test.
  environment.insert(QStringLiteral("JAVA"), QStringLiteral("setpriv --pdeathsig KILL java"));
  // Each attempt picks a new port and replaces `_process`, destroying the previous PeerProcess,
  // which was already stopped before it threw.
  startOnFreePorts([&] {
    _port = freeTcpPort();
    QStringList arguments{QStringLiteral("start"), QStringLiteral("--host=127.0.0.1"), QStringLiteral("--port=%1").arg(_port)};
    // Without a rules file no --rules flag is passed, leaving the emulator's own default.
    if (!rulesFile.isEmpty()) arguments << QStringLiteral("--rules=%1").arg(rulesFile);
    _process = std::make_unique<PeerProcess>(QStringLiteral(ZOVRA_FIRESTORE_EMULATOR), arguments, environment);
    _process->start(QStringLiteral("Dev App Server is now running"), std::chrono::seconds(60));
  });
}

std::string FirestoreEmulator::host() const {
  return "127.0.0.1:" + std::to_string(_port);
}

void FirestoreEmulator::reset() const {
  const QString url = QStringLiteral("http://127.0.0.1:%1/emulator/v1/projects/%2/databases/(default)/documents")
                          .arg(_port)
                          .arg(QLatin1String(kProjectId));
  const int status = restCall("DELETE", url);
  // A status of 0 (no answer within 30 seconds) throws here as well.
  if (status != 200) throw std::runtime_error("the Firestore emulator refused to reset: " + std::to_string(status));
}

}  // namespace zovra::testing
