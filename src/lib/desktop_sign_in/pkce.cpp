/*
 * Derives the S256 code challenge: the verifier's bytes are hashed with SHA-256, and the 32-byte
 * digest is base64url-encoded without padding, which gives 43 characters.
 */
#include "desktop_sign_in/pkce.h"

#include <QByteArray>
#include <QCryptographicHash>

namespace zovra::desktop_sign_in {

std::string codeChallengeFor(const std::string& verifier) {
  const QByteArray digest = QCryptographicHash::hash(QByteArray::fromStdString(verifier), QCryptographicHash::Sha256);
  return digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals).toStdString();
}

}  // namespace zovra::desktop_sign_in
