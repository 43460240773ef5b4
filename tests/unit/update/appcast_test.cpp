/*
 * Tests the update-feed reader: parseAppcast picks the version, package address, signature and
 * size out of an RSS feed for a portable or an installed copy, portablePackageFor turns that
 * result into a download with a portal fallback, and updateFeedSettings derives the feed address
 * from the portal address. A table of feeds runs through one parameterised test, and separate
 * tests cover feeds that are refused. Malformed XML and over-long values throw AppcastError, and
 * the long-value message names the attribute or element.
 */
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "app/services/update/appcast.h"
#include "app/services/update/update_feed.h"

namespace zovra::app {
namespace {

// Base for the fallback address used when the feed names no usable package.
constexpr const char* kPortal = "https://portal.example.com";

// A feed whose enclosures are given as their attribute text; the "sparkle:" prefix is left
// undeclared, as feeds often have it.
std::string feed(const std::string& enclosures, const std::string& extra = "") {
  return "<?xml version=\"1.0\"?>\n<rss version=\"2.0\"><channel><title>Zovra</title>" + extra + "<item>" + enclosures +
         "</item></channel></rss>";
}

std::string enclosure(const std::string& attributes) { return "<enclosure " + attributes + "/>"; }

// One row of the feed table; the expected FeedResult lists the DSN, version, package address,
// signature and size, in that order.
struct Case {
  const char* name;
  std::string xml;
  bool portable;
  FeedResult expected;
};

class ParseAppcast : public ::testing::TestWithParam<Case> {};

TEST_P(ParseAppcast, ReadsTheFeed) {
  const Case& c = GetParam();
  // The portable flag decides which enclosure supplies the version.
  EXPECT_EQ(parseAppcast(QByteArray::fromStdString(c.xml), c.portable, kPortal), c.expected);
}

// One installer and one portable enclosure with different versions, so each result shows which
// enclosure it came from.
const std::string kBoth = enclosure(R"(sparkle:os="windows" sparkle:version="1.4.0" url="https://dl.example.com/zovra-1.4.0-setup.exe" sparkle:dsaSignature="SETUP")") +
                          enclosure(R"(sparkle:os="windows-portable" sparkle:version="1.4.1" url="https://dl.example.com/zovra-1.4.1-windows-portable.zip" sparkle:dsaSignature="PORTABLE" length="4400000")");

// The last argument names each generated test after its row.
INSTANTIATE_TEST_SUITE_P(
    Feeds, ParseAppcast,
    ::testing::Values(
        Case{"PortableCopyTakesThePortableEnclosure", feed(kBoth), true,
             {std::nullopt, "1.4.1", "https://dl.example.com/zovra-1.4.1-windows-portable.zip", "PORTABLE", 4400000}},
        Case{"InstalledCopyTakesTheInstallerVersionAndTheFirstPortableCandidate", feed(kBoth), false,
             {std::nullopt, "1.4.0", "https://dl.example.com/zovra-1.4.1-windows-portable.zip", "PORTABLE", 4400000}},
        Case{"DeclaredPrefixReadsTheSame",
             "<rss xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\"><channel><item>" + kBoth +
                 "</item></channel></rss>",
             true, {std::nullopt, "1.4.1", "https://dl.example.com/zovra-1.4.1-windows-portable.zip", "PORTABLE", 4400000}},
        Case{"SetupInstallerAddressBecomesThePortableArchiveWithoutSignature",
             feed(enclosure(R"(sparkle:os="windows" sparkle:version="2.0.0" url="https://dl.example.com/2.0.0/zovra-2.0.0-setup.exe" sparkle:dsaSignature="SETUP" length="9")")),
             true, {std::nullopt, "2.0.0", "https://dl.example.com/2.0.0/zovra-2.0.0-portable.zip", std::nullopt, std::nullopt}},
        Case{"ALengthThatIsNotASizeAnnouncesNone",
             feed(enclosure(R"(sparkle:os="windows-portable" sparkle:version="2.0.0" url="https://dl.example.com/p.zip" sparkle:dsaSignature="S" length="-5")")),
             true, {std::nullopt, "2.0.0", "https://dl.example.com/p.zip", "S", std::nullopt}},
        Case{"OtherExeAddressGetsThePortableEnding",
             feed(enclosure(R"(sparkle:os="windows" sparkle:version="2.0.0" url="https://dl.example.com/zovra.exe")")),
             true, {std::nullopt, "2.0.0", "https://dl.example.com/zovra-portable.zip", std::nullopt, std::nullopt}},
        Case{"OnlyTheEndingIsRewrittenNeverAHostOrFolder",
             feed(enclosure(R"(sparkle:os="windows" sparkle:version="2.0.0" url="https://get.exe.example.com/setup.exe/zovra-setup.exe")")),
             true, {std::nullopt, "2.0.0", "https://get.exe.example.com/setup.exe/zovra-portable.zip", std::nullopt, std::nullopt}},
        Case{"EmptyPortableAddressStaysEmpty",
             feed(enclosure(R"(sparkle:os="windows-portable" sparkle:version="2.0.0" url="" sparkle:dsaSignature="X")") +
                  enclosure(R"(sparkle:os="windows" sparkle:version="2.0.0" url="https://dl.example.com/zovra-2.0.0-setup.exe")")),
             true, {std::nullopt, "2.0.0", "", std::nullopt, std::nullopt}},
        Case{"NoVersionDerivesNoAddress",
             feed(enclosure(R"(sparkle:os="windows" url="https://dl.example.com/zovra-setup.exe")")), true, {}},
        Case{"NoVersionStillReturnsAnAddressFoundInTheFeed",
             feed(enclosure(R"(sparkle:os="windows" url="https://dl.example.com/zovra-setup.exe")") +
                  enclosure(R"(sparkle:os="linux" url="https://dl.example.com/zovra-portable.zip" sparkle:dsaSignature="Z")")),
             true, {std::nullopt, std::nullopt, "https://dl.example.com/zovra-portable.zip", "Z", std::nullopt}},
        Case{"WindowsZipIsAPortableCandidate",
             feed(enclosure(R"(sparkle:os="windows" sparkle:version="3.1.0" url="https://dl.example.com/zovra-3.1.0.zip" sparkle:dsaSignature="W")")),
             false, {std::nullopt, "3.1.0", "https://dl.example.com/zovra-3.1.0.zip", "W", std::nullopt}},
        Case{"NoWindowsEnclosureFallsBackToThePortalAddress",
             feed(enclosure(R"(sparkle:os="macos" sparkle:version="3.2.0" url="https://dl.example.com/zovra-3.2.0.dmg")")),
             true, {std::nullopt, "3.2.0", "https://portal.example.com/3.2.0/zovra-3.2.0-windows-portable.zip", std::nullopt, std::nullopt}},
        Case{"NamesAndValuesAreCaseSensitive",
             feed(enclosure(R"(sparkle:os="Windows-Portable" sparkle:version="3.3.0" url="https://dl.example.com/a.ZIP")") +
                  enclosure(R"(SPARKLE:OS="windows" sparkle:version="3.3.1" url="https://dl.example.com/b.msi")")),
             true, {std::nullopt, "3.3.0", "https://portal.example.com/3.3.0/zovra-3.3.0-windows-portable.zip", std::nullopt, std::nullopt}},
        Case{"DsnIsTheTrimmedTextOfTheFirstDsnAddress",
             feed(kBoth, "<dsnAddress>\n   https://key@errors.example.com/42 \n</dsnAddress><dsnAddress>second</dsnAddress>"),
             true,
             {"https://key@errors.example.com/42", "1.4.1", "https://dl.example.com/zovra-1.4.1-windows-portable.zip",
              "PORTABLE", 4400000}},
        Case{"EmptyDsnAddressGivesAnEmptyDsn", feed(kBoth, "<dsnAddress/>"), true,
             {"", "1.4.1", "https://dl.example.com/zovra-1.4.1-windows-portable.zip", "PORTABLE", 4400000}},
        Case{"NoEnclosureGivesNothingEvenWithADsn", feed("", "<dsnAddress>https://errors.example.com/1</dsnAddress>"),
             true, {}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(ParseAppcastErrors, RefusesAFeedThatIsNotWellFormed) {
  // Empty input, an unclosed element, a duplicate attribute, plain text, two root elements and an
  // undefined entity must each throw.
  for (const char* xml : {"", "<rss><channel>", "<rss><enclosure url=\"a\" url=\"b\"/></rss>", "not xml at all",
                          "<rss></rss><rss/>", "<rss><enclosure url=\"&undefined;\"/></rss>"}) {
    EXPECT_THROW(parseAppcast(xml, true, kPortal), AppcastError) << xml;
  }
}

// A value of exactly kLongestFeedValue characters is accepted; one more is refused.
TEST(ParseAppcastErrors, RefusesAValueLongerThanAnAddressCanBe) {
  const std::string longest(kLongestFeedValue, 'a');
  const std::string tooLong(kLongestFeedValue + 1, 'a');
  const auto withUrl = [](const std::string& url) {
    return feed(enclosure(R"(sparkle:os="windows-portable" sparkle:version="1.0.0" url=")" + url + R"(")"));
  };
  EXPECT_EQ(parseAppcast(QByteArray::fromStdString(withUrl(longest)), true, kPortal).packageAddress, longest);
  struct Row {
    std::string xml;
    std::string what;
  };
  // The last row splits the DSN text with a child element into two parts each at the limit, so the
  // limit applies to the joined text, not to each part.
  for (const Row& row : {Row{withUrl(tooLong), "url"},
                         Row{feed(enclosure(R"(sparkle:version=")" + tooLong + R"(")")), "sparkle:version"},
                         Row{feed(kBoth, "<dsnAddress>" + tooLong + "</dsnAddress>"), "dsnAddress"},
                         Row{feed(kBoth, "<dsnAddress>" + longest + "<b/>" + longest + "</dsnAddress>"), "dsnAddress"}}) {
    try {
      parseAppcast(QByteArray::fromStdString(row.xml), true, kPortal);
      // Reached only when parsing did not throw.
      ADD_FAILURE() << row.what << " was accepted";
    } catch (const AppcastError& error) {
      EXPECT_EQ(error.what(), "The update feed's \"" + row.what + "\" is longer than " +
                                  std::to_string(kLongestFeedValue) + " characters");
    }
  }
}

// A feed address is used with its signature and size; an empty or absent one falls back to the
// portal address, which has neither.
TEST(PortablePackage, FallsBackToThePortalWithoutSignatureOrSizeWhenTheFeedHasNoAddress) {
  const FeedResult signedFeed{std::nullopt, "1.4.1", "https://dl.example.com/p.zip", "SIG", 4400000};
  // PortablePackage lists the address, signature, version and size, in that order.
  EXPECT_EQ(portablePackageFor(signedFeed, kPortal),
            (PortablePackage{"https://dl.example.com/p.zip", "SIG", "1.4.1", 4400000}));
  for (const std::optional<std::string>& address : {std::optional<std::string>(""), std::optional<std::string>()}) {
    const FeedResult feed{std::nullopt, "1.4.1", address, "SIG", 4400000};
    EXPECT_EQ(portablePackageFor(feed, kPortal),
              (PortablePackage{"https://portal.example.com/1.4.1/zovra-1.4.1-windows-portable.zip", std::nullopt, "1.4.1",
                               std::nullopt}));
  }
}

TEST(UpdateFeedSettings, TheFeedIsTheAppcastOnTheWebPortal) {
  // With or without a trailing slash, the portal address ends up without it, and appcast.xml is
  // appended to it.
  for (const char* portal : {"https://portal.example.com", "https://portal.example.com/"}) {
    AppConfig config;
    config.signIn.webPortalAddress = portal;
    const UpdateFeedSettings settings = updateFeedSettings(config);
    EXPECT_EQ(settings.feedAddress, "https://portal.example.com/appcast.xml") << portal;
    EXPECT_EQ(settings.webPortalAddress, "https://portal.example.com") << portal;
  }
}

}  // namespace
}  // namespace zovra::app
