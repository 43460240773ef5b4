#pragma once

#include <memory>

#include <QByteArray>
#include <QString>

typedef struct evp_pkey_st EVP_PKEY;

namespace zovra::testing {

// A publisher's DSA key pair made at test time, signing packages as the update feed's
// publishing tools do: base64 of a DSA signature, with SHA-1, over the package's SHA-1 digest.
class PackageSigningKey {
 public:
  // Keys share one set of domain parameters per test binary (making them is the slow part).
  static PackageSigningKey generate();

  QByteArray publicKeyPem() const;
  QString sign(const QByteArray& package) const;
  QString signFile(const QString& path) const;

 private:
  explicit PackageSigningKey(std::shared_ptr<EVP_PKEY> key) : _key(std::move(key)) {}
  std::shared_ptr<EVP_PKEY> _key;
};

}  // namespace zovra::testing
