#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include <QByteArray>

namespace zovra::app {

// The update feed is not well-formed XML.
class AppcastError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The longest value the feed may give (an attribute or the DSN's text): far above any address,
// version or signature, and small enough that reading it costs nothing.
inline constexpr int kLongestFeedValue = 4096;

// What the update feed says: the crash-report DSN, the latest version and the address of the
// portable package, each absent when the feed does not give it (all absent after any failure
// to fetch or read it), and the package's signature and size ("length") as published with the
// enclosure whose address it is (absent for an address derived from another one).
struct FeedResult {
  std::optional<std::string> dsn;
  std::optional<std::string> latestVersion;
  std::optional<std::string> packageAddress;
  std::optional<std::string> packageSignature;
  std::optional<std::int64_t> packageLength;

  bool operator==(const FeedResult&) const = default;
};

// The portable package that a portable copy downloads: the signature that must verify it, the
// version it must hold (the feed's) and the size the feed announces for it, when it does.
struct PortablePackage {
  std::string address;
  std::optional<std::string> signature;
  std::string version;
  std::optional<std::int64_t> length;

  bool operator==(const PortablePackage&) const = default;
};

// Reads an appcast document: chooses the enclosure for this kind of copy, its version, the
// portable package's address (from the feed, rewritten from an installer's address, or the
// fallback on the web portal) and the DSN. Throws AppcastError when `xml` is not well-formed
// or a value it reads is longer than kLongestFeedValue.
FeedResult parseAppcast(const QByteArray& xml, bool isPortable, const std::string& webPortalAddress);

// The package address when the feed names none: the web portal address, "/", the version,
// "/zovra-", the version and "-windows-portable.zip".
std::string fallbackPackageAddress(const std::string& webPortalAddress, const std::string& version);

// The package a portable copy installs when the feed requires an update: the feed's own
// address with its signature and size, or, when that is absent or empty, the fallback built
// from the feed's version, which has neither; either must hold the feed's version.
PortablePackage portablePackageFor(const FeedResult& feed, const std::string& webPortalAddress);

}  // namespace zovra::app
