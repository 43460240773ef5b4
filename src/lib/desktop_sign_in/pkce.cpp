#include "desktop_sign_in/pkce.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QRandomGenerator>

namespace zovra::desktop_sign_in {

std::string randomUrlSafeText(int length) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";
  static constexpr int kAlphabetSize = sizeof(kAlphabet) - 1;
  std::string text;
  text.reserve(length);
  for (int i = 0; i < length; ++i) text += kAlphabet[QRandomGenerator::system()->bounded(kAlphabetSize)];
  return text;
}

std::string codeChallengeFor(const std::string& verifier) {
  const QByteArray digest = QCryptographicHash::hash(QByteArray::fromStdString(verifier), QCryptographicHash::Sha256);
  return digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals).toStdString();
}

}  // namespace zovra::desktop_sign_in
