#pragma once

#include <stdexcept>

#include <QByteArray>
#include <QString>

namespace zovra::self_update {

// Why a package did not verify. The text says what was wrong, never any key material.
class PackageSignatureError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Checks a downloaded package against the publisher's DSA public key (PEM), the way the update
// feed's format signs packages: `base64Signature` is a DSA signature, with SHA-1, over the
// package's SHA-1 digest. White space inside the base64 text is ignored. Throws
// PackageSignatureError unless the signature verifies. Returns the package's SHA-256 digest,
// taken in the same reading, for a check made later by another program.
QByteArray verifyPackageSignature(const QString& packagePath, const QString& base64Signature,
                                  const QByteArray& publicKeyPem);

}  // namespace zovra::self_update
