#pragma once

#include <stdexcept>
#include <string>

namespace zovra::credential_store {

// The operating system's credential store could not save, read or delete an entry. Carries
// the entry's name and the store's reason, never the secret.
class CredentialStoreError : public std::runtime_error {
 public:
  CredentialStoreError(std::string operation, std::string entry, std::string reason);

  const std::string& operation() const { return _operation; }
  const std::string& entry() const { return _entry; }
  const std::string& reason() const { return _reason; }

 private:
  std::string _operation;
  std::string _entry;
  std::string _reason;
};

}  // namespace zovra::credential_store
