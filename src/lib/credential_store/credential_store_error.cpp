/*
 * Builds the error's message from the operation, the entry's name and the store's reason, adds a
 * hint about the desktop keyring, and keeps all three parts for callers to read separately.
 */
#include "credential_store/credential_store_error.h"

namespace zovra::credential_store {

CredentialStoreError::CredentialStoreError(std::string operation, std::string entry, std::string reason)
    : std::runtime_error("The credential store could not " + operation + " the entry \"" + entry + "\": " + reason +
                         ". Make sure the desktop's keyring (Secret Service) is running and unlocked."),
      _operation(std::move(operation)),
      _entry(std::move(entry)),
      _reason(std::move(reason)) {}

}  // namespace zovra::credential_store
