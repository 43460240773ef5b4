#pragma once

#include <optional>
#include <string>

#include <QCoro/QCoroTask>

namespace zovra::credential_store {

// Secrets of this application in the operating system's per-user credential store (the Secret
// Service on Linux), one text per entry name. Failures throw CredentialStoreError.
class CredentialStore {
 public:
  explicit CredentialStore(std::string service = "zovra");

  QCoro::Task<void> write(std::string entry, std::string secret) const;
  // None when there is no such entry.
  QCoro::Task<std::optional<std::string>> read(std::string entry) const;
  // Deleting an entry that does not exist succeeds: the end state is the one asked for.
  QCoro::Task<void> remove(std::string entry) const;

  const std::string& service() const { return _service; }

 private:
  std::string _service;
};

}  // namespace zovra::credential_store
