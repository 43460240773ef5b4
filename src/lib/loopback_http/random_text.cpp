/*
 * Makes random texts from a fixed URL-safe alphabet, and compares a received value with a secret
 * by looking at every byte.
 */
#include "loopback_http/random_text.h"

#include <QRandomGenerator>

namespace zovra::loopback_http {

std::string randomUrlSafeText(int length) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";
  // sizeof counts the closing null, hence the minus one: 66 characters, each picked with equal
  // chance by bounded().
  static constexpr int kAlphabetSize = sizeof(kAlphabet) - 1;
  std::string text;
  text.reserve(length);
  for (int i = 0; i < length; ++i) text += kAlphabet[QRandomGenerator::system()->bounded(kAlphabetSize)];
  return text;
}

bool matchesSecret(std::string_view received, std::string_view secret) {
  // An empty secret never matches, so not even an empty value is accepted.
  if (received.size() != secret.size() || secret.empty()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < secret.size(); ++i)
    difference |= static_cast<unsigned char>(received[i] ^ secret[i]);
  return difference == 0;
}

}  // namespace zovra::loopback_http
