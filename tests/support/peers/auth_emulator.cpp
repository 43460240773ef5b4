/*
 * Runs the firebase-tools Auth emulator in a temporary directory of its own. `start()` writes a
 * firebase.json that puts the auth, hub and logging emulators on freshly chosen loopback ports
 * with the UI disabled. It then launches `emulators:start` through PeerProcess and waits for the
 * ready line, retrying on new ports when the process ends early. The URL helpers and `reset()`
 * build on the stored auth port, so they mean something only after `start()` has succeeded.
 */
#include "support/peers/auth_emulator.h"

#include <stdexcept>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include "support/peers/rest_call.h"

namespace zovra::testing {

void AuthEmulator::start() {
  // One directory serves every retry; each attempt rewrites firebase.json in it with Truncate.
  _directory = std::make_unique<QTemporaryDir>();
  // Each attempt asks for three new ports, so a port taken between attempts is not reused.
  startOnFreePorts([this] { startOnPorts(freeTcpPort(), freeTcpPort(), freeTcpPort()); });
}

void AuthEmulator::startOnPorts(quint16 port, quint16 hubPort, quint16 loggingPort) {
  _port = port;
  // The hub and logging ports are fixed by default; here they are free ones, so that other
  // runs on this machine do not collide with this one.
  const QJsonObject local{{"host", "127.0.0.1"}, {"port", port}};
  const QJsonObject hub{{"host", "127.0.0.1"}, {"port", hubPort}};
  const QJsonObject logging{{"host", "127.0.0.1"}, {"port", loggingPort}};
  const QJsonObject config{
      {"emulators", QJsonObject{{"auth", local}, {"hub", hub}, {"logging", logging}, {"ui", QJsonObject{{"enabled", false}}}}}};
  QFile file(_directory->filePath(QStringLiteral("firebase.json")));
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(QJsonDocument(config).toJson()) < 0) {
    throw std::runtime_error("cannot write the emulator's firebase.json");
  }
  file.close();

  // HOME points into the temporary directory, so whatever the tool writes under the home directory
  // is removed along with that directory.
  auto environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("NO_UPDATE_NOTIFIER"), QStringLiteral("1"));
  environment.insert(QStringLiteral("CI"), QStringLiteral("true"));
  environment.insert(QStringLiteral("HOME"), _directory->path());
  _process = std::make_unique<PeerProcess>(
      QStringLiteral(ZOVRA_FIREBASE_TOOLS),
      QStringList{QStringLiteral("emulators:start"), QStringLiteral("--only"), QStringLiteral("auth"),
                  QStringLiteral("--project"), QLatin1String(kProjectId)},
      environment, _directory->path());
  // An early exit throws PeerExitedEarly, which makes startOnFreePorts try again; not being ready
  // within 90 seconds throws std::runtime_error, which ends the start.
  _process->start(QStringLiteral("All emulators ready"), std::chrono::seconds(90));
}

std::string AuthEmulator::identityToolkitUrl() const {
  return "http://127.0.0.1:" + std::to_string(_port) + "/identitytoolkit.googleapis.com/v1";
}

std::string AuthEmulator::secureTokenUrl() const {
  return "http://127.0.0.1:" + std::to_string(_port) + "/securetoken.googleapis.com/v1";
}

void AuthEmulator::reset() const {
  const QString url =
      QStringLiteral("http://127.0.0.1:%1/emulator/v1/projects/%2/accounts").arg(_port).arg(QLatin1String(kProjectId));
  // restCall gives 0 when no answer came within its 30 seconds, so a hung emulator also throws
  // here.
  const int status = restCall("DELETE", url);
  if (status != 200) throw std::runtime_error("the Auth emulator refused to reset: " + std::to_string(status));
}

// Builds a compact token of three dot-separated parts: the header naming algorithm none, the
// claims, and an empty signature after the final dot.
std::string unsignedIdToken(const QByteArray& claimsJson) {
  const auto encode = [](const QByteArray& part) {
    // Token segments are unpadded base64url, hence URL-safe letters and no trailing '='.
    return part.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
  };
  return (encode(R"({"alg":"none","typ":"JWT"})") + "." + encode(claimsJson) + ".").toStdString();
}

}  // namespace zovra::testing
