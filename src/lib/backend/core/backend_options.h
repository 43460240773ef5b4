#pragma once

#include <string>
#include <vector>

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

// The backend project's options, as the default app is initialised with them. The
// application reads them from its configuration.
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

  // The options the kit cannot work without that are empty, by their place in the
  // configuration's backend section ("options.apiKey", "endpoints.firestore").
  std::vector<std::string> missingOptions() const;

  // Throws CoreError (invalid-argument) naming every option the kit cannot work without that
  // is empty.
  void validate() const;
};

}  // namespace zovra::backend
