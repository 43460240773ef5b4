#pragma once

#include <string>

#include <QJsonObject>
#include <QProcessEnvironment>
#include <QString>

namespace zovra::backend {

// Where each backend service is reached: the hosted services in the shipped configuration,
// local emulators in tests.
struct BackendEndpoints {
  std::string firestore;        // host:port of the document database's gRPC service
  bool firestoreTls = true;     // false only for a local emulator
  std::string identityToolkit;  // base address of the sign-in REST service, ending in "/v1"
  std::string secureToken;      // base address of the token refresh REST service, ending in "/v1"
  std::string storage;          // base address of the object storage REST service
  std::string generativeAi;     // scheme and host of the generative-AI service

  bool operator==(const BackendEndpoints&) const = default;
};

// The backend project's options, as the default app is initialised with them.
struct BackendOptions {
  std::string apiKey;
  std::string appId;
  std::string messagingSenderId;
  std::string projectId;
  std::string authDomain;
  std::string storageBucket;
  std::string measurementId;
  BackendEndpoints endpoints;

  bool operator==(const BackendOptions&) const = default;

  // The "options" and "endpoints" objects of a configuration; absent entries stay empty.
  // Throws CoreError (invalid-argument) when an entry has the wrong type.
  static BackendOptions fromJson(const QJsonObject& json);

  // Throws CoreError (invalid-argument) naming the first option the kit cannot work without.
  void validate() const;
};

// The configuration file to read: $ZOVRA_BACKEND_CONFIG when set, else config/backend.json
// beside the executable.
QString defaultBackendConfigPath(const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

// Reads the options from a configuration file, then lets the environment override any entry
// (ZOVRA_BACKEND_API_KEY, ZOVRA_BACKEND_FIRESTORE, ...), so that no key needs to be written
// into a file. Throws CoreError when the file cannot be read or parsed.
BackendOptions loadBackendOptions(const QString& path,
                                  const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

}  // namespace zovra::backend
