/*
 * Makes DSA keys for tests and signs packages with them through OpenSSL's EVP interface. generate
 * draws each key from one set of 2048-bit DSA domain parameters, which domainParameters makes on
 * first use and keeps for the rest of the process. sign hashes the package with SHA-1, has EVP
 * sign that digest, and returns the signature as base64 text. signFile reads a whole file and
 * passes it to sign. publicKeyPem writes the public half in PEM form for the code under test to
 * verify against.
 */
#include "integration/update/package_signing.h"

#include <stdexcept>

#include <QCryptographicHash>
#include <QFile>
#include <openssl/bio.h>
#include <openssl/dsa.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

namespace zovra::testing {
namespace {

std::shared_ptr<EVP_PKEY> domainParameters() {
  // The static is initialised once, on the first call, and C++ makes that thread-safe; if the
  // lambda throws, the static stays unset and the next call tries again.
  static const std::shared_ptr<EVP_PKEY> parameters = [] {
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_from_name(nullptr, "DSA", nullptr);
    EVP_PKEY* made = nullptr;
    if (!context || EVP_PKEY_paramgen_init(context) != 1 || EVP_PKEY_CTX_set_dsa_paramgen_bits(context, 2048) != 1 ||
        EVP_PKEY_paramgen(context, &made) != 1) {
      throw std::runtime_error("DSA parameters could not be made");
    }
    EVP_PKEY_CTX_free(context);
    // The static keeps the parameters until the program ends, and each call hands out another
    // shared reference to them.
    return std::shared_ptr<EVP_PKEY>(made, EVP_PKEY_free);
  }();
  return parameters;
}

}  // namespace

PackageSigningKey PackageSigningKey::generate() {
  // The context takes its algorithm and domain parameters from the cached parameters, so every key
  // made here shares them.
  EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_from_pkey(nullptr, domainParameters().get(), nullptr);
  EVP_PKEY* key = nullptr;
  if (!context || EVP_PKEY_keygen_init(context) != 1 || EVP_PKEY_keygen(context, &key) != 1) {
    throw std::runtime_error("a DSA key could not be made");
  }
  EVP_PKEY_CTX_free(context);
  return PackageSigningKey(std::shared_ptr<EVP_PKEY>(key, EVP_PKEY_free));
}

QByteArray PackageSigningKey::publicKeyPem() const {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_PUBKEY(bio, _key.get());
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio, &data);
  QByteArray pem(data, static_cast<qsizetype>(size));
  BIO_free(bio);
  return pem;
}

QString PackageSigningKey::sign(const QByteArray& package) const {
  // EVP_DigestSign hashes its input again with SHA-1, so the signature covers SHA-1 of this
  // 20-byte digest, not SHA-1 of the package itself.
  const QByteArray digest = QCryptographicHash::hash(package, QCryptographicHash::Sha1);
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  size_t length = 0;
  // This first EVP_DigestSign call passes no output buffer and only sets length to the largest
  // signature size, which sizes the buffer below.
  if (EVP_DigestSignInit(context, nullptr, EVP_sha1(), nullptr, _key.get()) != 1 ||
      EVP_DigestSign(context, nullptr, &length, reinterpret_cast<const unsigned char*>(digest.constData()),
                     static_cast<size_t>(digest.size())) != 1) {
    throw std::runtime_error("the package could not be signed");
  }
  QByteArray signature(static_cast<qsizetype>(length), '\0');
  if (EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &length,
                     reinterpret_cast<const unsigned char*>(digest.constData()), static_cast<size_t>(digest.size())) != 1) {
    throw std::runtime_error("the package could not be signed");
  }
  EVP_MD_CTX_free(context);
  // A DSA signature is DER-encoded and can be shorter than the maximum, so the buffer is cut to
  // the length that the second call reported.
  signature.resize(static_cast<qsizetype>(length));
  return QString::fromLatin1(signature.toBase64());
}

QString PackageSigningKey::signFile(const QString& path) const {
  QFile file(path);
  // A file that cannot be opened throws rather than being signed as empty content.
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + path.toStdString());
  return sign(file.readAll());
}

}  // namespace zovra::testing
