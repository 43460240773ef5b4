/*
 * Reads an appcast with QXmlStreamReader into its enclosures and the first dsnAddress text, then
 * picks the enclosure for this kind of copy and works out the portable package's address,
 * signature and length. readAppcast only collects; parseAppcast chooses and derives;
 * portablePackageFor turns a FeedResult into a download, falling back to the web portal's address.
 * Malformed XML and any value longer than kLongestFeedValue throw AppcastError.
 */
#include "app/services/update/appcast.h"

#include <algorithm>
#include <vector>

#include <QXmlStreamReader>

namespace zovra::app {
namespace {

// A field stays empty when the enclosure lacks its attribute; length also stays empty when the
// attribute is not a positive whole number.
struct Enclosure {
  std::optional<std::string> os;
  std::optional<std::string> version;
  std::optional<std::string> url;
  std::optional<std::string> signature;
  std::optional<std::int64_t> length;
};

struct AppcastContent {
  std::vector<Enclosure> enclosures;
  std::optional<std::string> dsn;
};

// Throws rather than cutting the value short; the limit counts the UTF-16 code units of the view.
void refuseIfTooLong(QStringView value, QStringView name) {
  if (value.size() > kLongestFeedValue) {
    throw AppcastError("The update feed's \"" + name.toString().toStdString() + "\" is longer than " +
                       std::to_string(kLongestFeedValue) + " characters");
  }
}

// Returns the first attribute whose qualified name matches. A missing attribute gives nullopt,
// while a present but empty one gives an empty string.
std::optional<std::string> attribute(const QXmlStreamAttributes& attributes, QStringView qualifiedName) {
  for (const QXmlStreamAttribute& entry : attributes) {
    if (entry.qualifiedName() != qualifiedName) continue;
    refuseIfTooLong(entry.value(), qualifiedName);
    return entry.value().toString().toStdString();
  }
  return std::nullopt;
}

// A size the feed announces: a whole number of bytes above 0; anything else announces nothing.
std::optional<std::int64_t> length(const QXmlStreamAttributes& attributes) {
  bool isNumber = false;
  // A missing attribute or a value such as "12.5" sets isNumber to false; "0" and "-5" parse but
  // fail the test below.
  const qlonglong bytes = attributes.value(QLatin1String("length")).toLongLong(&isNumber);
  return isNumber && bytes > 0 ? std::optional<std::int64_t>(bytes) : std::nullopt;
}

// Names are matched as written: the feed's "sparkle:" prefix is often left undeclared.
AppcastContent readAppcast(const QByteArray& xml) {
  QXmlStreamReader reader(xml);
  // With namespace processing on, an undeclared "sparkle:" prefix would make the reader fail.
  reader.setNamespaceProcessing(false);
  AppcastContent content;
  QString dsnText;
  int dsnDepth = 0;  // inside the first dsnAddress element while above 0
  bool dsnSeen = false;
  while (!reader.atEnd()) {
    switch (reader.readNext()) {
      case QXmlStreamReader::StartElement:
        // Counts nesting depth, so the DSN closes only at its own end tag; text inside its child
        // elements is collected too.
        if (dsnDepth > 0) ++dsnDepth;
        if (reader.qualifiedName() == u"enclosure") {
          const QXmlStreamAttributes attributes = reader.attributes();
          content.enclosures.push_back({attribute(attributes, u"sparkle:os"), attribute(attributes, u"sparkle:version"),
                                        attribute(attributes, u"url"), attribute(attributes, u"sparkle:dsaSignature"),
                                        length(attributes)});
        } else if (reader.qualifiedName() == u"dsnAddress" && !dsnSeen) {
          // Only the first dsnAddress is read; any later one is ignored.
          dsnSeen = true;
          dsnDepth = 1;
        }
        break;
      case QXmlStreamReader::EndElement:
        // The text is trimmed once at the close, so an element holding only whitespace gives an
        // empty DSN, not an absent one.
        if (dsnDepth > 0 && --dsnDepth == 0) content.dsn = dsnText.trimmed().toStdString();
        break;
      case QXmlStreamReader::Characters:
        if (dsnDepth > 0) {
          dsnText += reader.text();
          // Checked after every append, so the limit also holds when the text arrives in several
          // Characters events, CDATA sections included.
          refuseIfTooLong(dsnText, u"dsnAddress");
        }
        break;
      default:
        break;
    }
  }
  // A malformed document ends the loop, and the content read so far is dropped with the throw.
  if (reader.hasError()) {
    throw AppcastError("The update feed is not well-formed XML: " + reader.errorString().toStdString() + " (line " +
                       std::to_string(reader.lineNumber()) + ")");
  }
  return content;
}

bool endsWith(const std::string& text, const std::string& ending) {
  return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

// Three cases count: os "windows-portable"; os "windows" with an address ending ".zip"; any
// enclosure whose address contains "portable.zip". An absent os compares unequal to both names.
bool isPortableCandidate(const Enclosure& enclosure) {
  const std::string url = enclosure.url.value_or("");
  return enclosure.os == "windows-portable" || (enclosure.os == "windows" && endsWith(url, ".zip")) ||
         url.find("portable.zip") != std::string::npos;
}

// Returns the first match as a pointer into `enclosures`, which stays valid only while that vector
// lives.
const Enclosure* firstWithOs(const std::vector<Enclosure>& enclosures, const std::string& os) {
  for (const Enclosure& enclosure : enclosures) {
    if (enclosure.os == os) return &enclosure;
  }
  return nullptr;
}

// An installer's address with its ending, and only its ending, turned into the portable archive's.
std::string portableAddressOfInstaller(const std::string& url) {
  // "-setup.exe" is tried before ".exe": "a/zovra-1.2-setup.exe" gives "a/zovra-1.2-portable.zip",
  // and "a/zovra.exe" gives "a/zovra-portable.zip". Any other address is returned unchanged.
  for (const std::string ending : {"-setup.exe", ".exe"}) {
    if (endsWith(url, ending)) return url.substr(0, url.size() - ending.size()) + "-portable.zip";
  }
  return url;
}

}  // namespace

std::string fallbackPackageAddress(const std::string& webPortalAddress, const std::string& version) {
  return webPortalAddress + "/" + version + "/zovra-" + version + "-windows-portable.zip";
}

FeedResult parseAppcast(const QByteArray& xml, bool isPortable, const std::string& webPortalAddress) {
  const AppcastContent content = readAppcast(xml);
  const std::vector<Enclosure>& enclosures = content.enclosures;
  if (enclosures.empty()) return {};

  // A portable copy prefers the first "windows-portable" enclosure; any copy then takes the first
  // "windows" one, and otherwise the first enclosure. latestVersion may still be absent.
  const Enclosure* chosen = isPortable ? firstWithOs(enclosures, "windows-portable") : nullptr;
  if (!chosen) chosen = firstWithOs(enclosures, "windows");
  if (!chosen) chosen = &enclosures.front();

  FeedResult result;
  result.latestVersion = chosen->version;
  const auto takePackage = [&result](const Enclosure& enclosure) {
    result.packageAddress = enclosure.url;
    result.packageSignature = enclosure.signature;
    result.packageLength = enclosure.length;
  };
  const auto forgetPackageDetails = [&result] {
    result.packageSignature.reset();
    result.packageLength.reset();
  };
  // Only a chosen portable enclosure supplies its own package; the address of a chosen installer
  // is never taken as is.
  if (chosen->os == "windows-portable") takePackage(*chosen);
  // A candidate's signature and length replace whatever was taken before, together with its
  // address.
  if (!result.packageAddress || result.packageAddress->empty()) {
    const auto candidate = std::find_if(enclosures.begin(), enclosures.end(), isPortableCandidate);
    if (candidate != enclosures.end()) takePackage(*candidate);
  }
  // An empty address stays empty; the address derived here has no signature or size of its own.
  if (!result.packageAddress && result.latestVersion) {
    // Clears details left over from an enclosure that had a signature but no address, so the
    // derived address carries none.
    forgetPackageDetails();
    if (chosen->url && endsWith(*chosen->url, ".exe")) {
      result.packageAddress = portableAddressOfInstaller(*chosen->url);
    } else {
      result.packageAddress = fallbackPackageAddress(webPortalAddress, *result.latestVersion);
    }
  }
  // A signature or length never accompanies an absent or empty address, whichever branch produced
  // it.
  if (!result.packageAddress || result.packageAddress->empty()) forgetPackageDetails();
  result.dsn = content.dsn;
  return result;
}

PortablePackage portablePackageFor(const FeedResult& feed, const std::string& webPortalAddress) {
  // An absent version becomes "", which turns portal "P" into the fallback
  // "P//zovra--windows-portable.zip".
  const std::string version = feed.latestVersion.value_or("");
  // An empty address counts as absent, so its signature and length are dropped along with it.
  if (feed.packageAddress && !feed.packageAddress->empty()) {
    return {*feed.packageAddress, feed.packageSignature, version, feed.packageLength};
  }
  return {fallbackPackageAddress(webPortalAddress, version), std::nullopt, version, std::nullopt};
}

}  // namespace zovra::app
