/*
 * Checks a downloaded package's DSA signature using OpenSSL's crypto library, which is loaded at
 * run time on first use rather than linked. The needed functions are listed once in an X-macro
 * that both declares the LibCrypto table and fills it from the loaded library.
 * verifyPackageSignature reads the key, decodes the base64 signature, hashes the package in a
 * single pass for SHA-1 and SHA-256, then verifies the signature over the SHA-1 digest. RAII
 * deleters free every OpenSSL object, and an error-queue clearer empties the thread's OpenSSL
 * errors on every exit.
 */
#include "self_update/package_signature.h"

#include <memory>

#include <QCryptographicHash>
#include <QFile>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include "system_library/system_library.h"

namespace zovra::self_update {
namespace {

// OpenSSL's crypto library is opened with the first package to check, not with the application.
#define ZOVRA_CRYPTO_FUNCTIONS(X) \
  X(BIO_free) \
  X(BIO_new_mem_buf) \
  X(ERR_clear_error) \
  X(EVP_DigestVerify) \
  X(EVP_DigestVerifyInit) \
  X(EVP_MD_CTX_free) \
  X(EVP_MD_CTX_new) \
  X(EVP_PKEY_free) \
  X(EVP_PKEY_is_a) \
  X(EVP_sha1) \
  X(PEM_read_bio_PUBKEY)

struct LibCrypto {
// Each field is a function pointer of the exact type the OpenSSL header declares, named after that
// function, so `openssl.EVP_sha1()` reads like a direct call and a mismatched type fails to
// compile.
#define ZOVRA_CRYPTO_FUNCTION(name) decltype(&::name) name;
  ZOVRA_CRYPTO_FUNCTIONS(ZOVRA_CRYPTO_FUNCTION)
#undef ZOVRA_CRYPTO_FUNCTION
};

LibCrypto loadLibCrypto() {
  try {
    const system_library::SystemLibrary library("libcrypto.so.3");
    LibCrypto loaded{};
#define ZOVRA_CRYPTO_FUNCTION(name) loaded.name = library.function<decltype(::name)>(#name);
    ZOVRA_CRYPTO_FUNCTIONS(ZOVRA_CRYPTO_FUNCTION)
#undef ZOVRA_CRYPTO_FUNCTION
    return loaded;
  } catch (const system_library::SystemLibraryError& error) {
    // A missing library or symbol reaches callers as the same error type as a bad signature;
    // because the static in crypto() is then left uninitialised, the next call loads again.
    throw PackageSignatureError(std::string("the signature check is not available: ") + error.what());
  }
}

// Loaded once; a failed load is tried again by the next package.
const LibCrypto& crypto() {
  static const LibCrypto loaded = loadLibCrypto();
  return loaded;
}

// These deleters call through crypto(), which is already loaded by the time any OpenSSL object
// exists to be freed.
struct KeyDeleter {
  void operator()(EVP_PKEY* key) const { crypto().EVP_PKEY_free(key); }
};
struct BioDeleter {
  void operator()(BIO* bio) const { crypto().BIO_free(bio); }
};
struct DigestContextDeleter {
  void operator()(EVP_MD_CTX* context) const { crypto().EVP_MD_CTX_free(context); }
};

// OpenSSL's error queue is per thread and shared with Qt's TLS code: leave nothing behind.
struct ErrorQueueClearer {
  ~ErrorQueueClearer() { crypto().ERR_clear_error(); }
};

std::unique_ptr<EVP_PKEY, KeyDeleter> readDsaPublicKey(const QByteArray& pem) {
  if (pem.trimmed().isEmpty()) throw PackageSignatureError("this copy carries no update signing key");
  const LibCrypto& openssl = crypto();
  // BIO_new_mem_buf takes an int length, hence the cast; the read-only BIO points into `pem`,
  // which outlives it within this function.
  std::unique_ptr<BIO, BioDeleter> bio(openssl.BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size())));
  std::unique_ptr<EVP_PKEY, KeyDeleter> key(bio ? openssl.PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr)
                                                : nullptr);
  // A key of another kind, such as RSA, is refused here with a clear message instead of failing
  // later at verification.
  if (!key || !openssl.EVP_PKEY_is_a(key.get(), "DSA")) {
    throw PackageSignatureError("the update signing key this copy carries is not a DSA public key");
  }
  return key;
}

QByteArray decodeSignature(const QString& base64Signature) {
  QByteArray compact = base64Signature.toLatin1();
  // Only spaces, tabs, CR and LF are dropped, so "AbCd\nEfGh" becomes "AbCdEfGh"; any other stray
  // character makes the strict decode fail.
  compact.removeIf([](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
  const auto decoded = QByteArray::fromBase64Encoding(compact, QByteArray::AbortOnBase64DecodingErrors);
  // Empty or whitespace-only signature text is refused explicitly rather than left to the decoder.
  if (compact.isEmpty() || !decoded) throw PackageSignatureError("its signature in the update feed is not base64 text");
  return *decoded;
}

struct PackageDigests {
  QByteArray sha1;
  QByteArray sha256;
};

// Both digests from one reading of the package, so that they are of the same bytes.
PackageDigests packageDigests(const QString& packagePath) {
  QFile package(packagePath);
  if (!package.open(QIODevice::ReadOnly)) {
    throw PackageSignatureError("the package cannot be read: " + package.errorString().toStdString());
  }
  QCryptographicHash sha1(QCryptographicHash::Sha1);
  QCryptographicHash sha256(QCryptographicHash::Sha256);
  QByteArray piece;
  // The package is read in 1 MiB pieces (1 << 20 = 1,048,576 bytes). An empty read ends the loop
  // both at end of file and on a read error, so the error check after the loop tells the two
  // apart.
  while (!(piece = package.read(1 << 20)).isEmpty()) {
    sha1.addData(piece);
    sha256.addData(piece);
  }
  if (package.error() != QFileDevice::NoError) {
    throw PackageSignatureError("the package cannot be read: " + package.errorString().toStdString());
  }
  return {sha1.result(), sha256.result()};
}

}  // namespace

QByteArray verifyPackageSignature(const QString& packagePath, const QString& base64Signature,
                                  const QByteArray& publicKeyPem) {
  const LibCrypto& openssl = crypto();
  // Created after crypto() so that its destructor never runs when loading failed, and before every
  // OpenSSL object so that it is destroyed last, clearing errors left by their freeing as well, on
  // return and on every throw.
  const ErrorQueueClearer clearer;
  const auto key = readDsaPublicKey(publicKeyPem);
  const QByteArray signature = decodeSignature(base64Signature);
  const PackageDigests digests = packageDigests(packagePath);
  // The verified message is the 20-byte SHA-1 digest itself, not the package; EVP_DigestVerify
  // hashes it once more with SHA-1, as the feed format requires.
  const QByteArray& digest = digests.sha1;

  std::unique_ptr<EVP_MD_CTX, DigestContextDeleter> context(openssl.EVP_MD_CTX_new());
  if (!context || openssl.EVP_DigestVerifyInit(context.get(), nullptr, openssl.EVP_sha1(), nullptr, key.get()) != 1) {
    throw PackageSignatureError("the signature check could not be set up");
  }
  const int verdict = openssl.EVP_DigestVerify(
      context.get(), reinterpret_cast<const unsigned char*>(signature.constData()), static_cast<size_t>(signature.size()),
      reinterpret_cast<const unsigned char*>(digest.constData()), static_cast<size_t>(digest.size()));
  if (verdict != 1) throw PackageSignatureError("its signature does not match");
  // The SHA-256 digest is handed out only after the signature has matched.
  return digests.sha256;
}

}  // namespace zovra::self_update
