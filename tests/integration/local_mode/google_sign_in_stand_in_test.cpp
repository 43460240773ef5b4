/*
 * Drives a GoogleSignInStandIn through its authorization, consent and token endpoints, using
 * single HTTP calls that do not follow redirects so that each 303 and its location can be checked.
 * The fixture's open builds an authorization request with a fixed state and an S256 code challenge
 * hashed from kVerifier. formIdOf lifts the hidden form id out of the page, and submit posts the
 * consent form back under that id. The first test follows the code flow through to an ID token and
 * then replays both the code and the form. The second covers redirect, form-id and input refusals
 * and a cancelled consent.
 */
#include <optional>
#include <string>
#include <vector>

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrlQuery>
#include <gtest/gtest.h>

#include "peers/local_mode/google_sign_in_stand_in.h"
#include "support/peers/browser_call.h"

// The page local mode offers in place of Google's, as a browser meets it on 127.0.0.1: it says
// what it is, signs in only the person typed into it, only for a loopback redirect, once.
namespace zovra::peers {
namespace {

using testing::BrowserAnswer;

// One request, without following a redirect.
BrowserAnswer call(const QUrl& address, const std::optional<QUrlQuery>& form = std::nullopt) {
  // The false argument keeps the call from following a redirect, so a 303 answer comes back with
  // its location for the tests to read.
  return testing::browserCall(address, form, false);
}

class StandIn : public ::testing::Test {
 protected:
  // The page for a sign-in as the application asks for it, redirecting to `redirect`.
  BrowserAnswer open(const QString& redirect = "http://127.0.0.1:8000/") {
    QUrl address(QString::fromStdString(standIn.authorizationEndpoint()));
    const QByteArray challenge = QCryptographicHash::hash(kVerifier, QCryptographicHash::Sha256)
                                     .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    // The state "s-42" is expected back unchanged in both the allow and the deny redirects.
    address.setQuery(QUrlQuery{{"client_id", "local"},
                               {"response_type", "code"},
                               {"redirect_uri", redirect},
                               {"scope", "openid email profile"},
                               {"state", "s-42"},
                               {"code_challenge", QString::fromLatin1(challenge)},
                               {"code_challenge_method", "S256"}});
    return call(address);
  }

  static QString formIdOf(const BrowserAnswer& page) {
    // Captures the value attribute of the input named "form" in the page body. With no match it
    // yields an empty QString.
    return QRegularExpression(R"re(name="form" value="([^"]+)")re").match(QString::fromUtf8(page.body)).captured(1);
  }

  BrowserAnswer submit(const QString& formId, const QString& name, const QString& email, const char* answer = "allow") {
    QUrl consent(QString::fromStdString(standIn.address() + "/o/oauth2/v2/auth/consent"));
    return call(consent, QUrlQuery{{"form", formId}, {"name", name}, {"email", email}, {"answer", answer}});
  }

  // Open hashes this value into the challenge, and the token exchange later sends it in clear.
  static constexpr const char* kVerifier = "a-verifier-of-forty-three-characters-or-more-0123";
  GoogleSignInStandIn standIn{"local", "local-secret"};
};

TEST_F(StandIn, SaysWhatItIsAndSignsInThePersonTypedIntoItOnce) {
  const BrowserAnswer page = open();
  ASSERT_EQ(page.status, 200);
  EXPECT_TRUE(page.body.contains("<title>Sign in to Zovra - local stand-in, not Google</title>"));
  EXPECT_TRUE(page.body.contains("<strong>This is not Google.</strong>"));

  // The claims checked below show that the first word of the typed name becomes given_name and the
  // remaining words become family_name.
  const BrowserAnswer signedIn = submit(formIdOf(page), "Ann Marie Lee", "ann@example.com");
  ASSERT_EQ(signedIn.status, 303);
  // The query is stripped so that only the redirect target is compared. The state and the code
  // travel in the query.
  EXPECT_EQ(signedIn.location.adjusted(QUrl::RemoveQuery), QUrl("http://127.0.0.1:8000/"));
  const QUrlQuery back(signedIn.location);
  EXPECT_EQ(back.queryItemValue("state"), "s-42");
  ASSERT_FALSE(back.queryItemValue("code").isEmpty());

  const QUrlQuery exchange{{"grant_type", "authorization_code"}, {"client_id", "local"},
                           {"client_secret", "local-secret"},   {"code", back.queryItemValue("code")},
                           {"redirect_uri", "http://127.0.0.1:8000/"}, {"code_verifier", kVerifier}};
  const BrowserAnswer tokens = call(QUrl(QString::fromStdString(standIn.tokenEndpoint())), exchange);
  ASSERT_EQ(tokens.status, 200) << tokens.body.toStdString();
  const QString idToken = QJsonDocument::fromJson(tokens.body).object().value("id_token").toString();
  // The middle dot-separated section of the ID token is its payload, decoded here as unpadded
  // base64url JSON. The signature is not checked.
  const QByteArray payload = QByteArray::fromBase64(idToken.section('.', 1, 1).toLatin1(),
                                                    QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
  const QJsonObject claims = QJsonDocument::fromJson(payload).object();
  EXPECT_EQ(claims.value("email").toString(), "ann@example.com");
  EXPECT_EQ(claims.value("given_name").toString(), "Ann");
  EXPECT_EQ(claims.value("family_name").toString(), "Marie Lee");
  EXPECT_TRUE(claims.value("sub").toString().startsWith("local-"));

  // Both replays are made after a successful use: the same code exchange and the already consumed
  // form id.
  EXPECT_EQ(call(QUrl(QString::fromStdString(standIn.tokenEndpoint())), exchange).status, 400) << "a code serves once";
  EXPECT_EQ(submit(formIdOf(page), "Ann Lee", "ann@example.com").status, 400) << "a page serves once";
}

TEST_F(StandIn, RefusesWhatGoogleWouldRefuseAndLetsThePersonCancel) {
  EXPECT_EQ(open("https://elsewhere.example/callback").status, 400) << "only a loopback redirect";
  // A host that only begins with the loopback address is still refused.
  EXPECT_EQ(open("http://127.0.0.1.elsewhere.example/").status, 400);
  EXPECT_EQ(submit("no-such-page", "Ann Lee", "ann@example.com").status, 400);

  // The e-mail field fails its check, so the answer is a 400 that carries the page again.
  const BrowserAnswer unfilled = submit(formIdOf(open()), "Ann Lee", "not an address");
  EXPECT_EQ(unfilled.status, 400);
  EXPECT_TRUE(unfilled.body.contains("Fill in a name and an e-mail address.")) << "the page again, with a word";
  // The form id read from the re-shown page is still accepted.
  EXPECT_EQ(submit(formIdOf(unfilled), "Ann Lee", "ann@example.com").status, 303) << "and it can be sent again";

  // Empty fields are accepted when the answer is "deny": cancelling needs no name or address.
  const BrowserAnswer cancelled = submit(formIdOf(open()), "", "", "deny");
  ASSERT_EQ(cancelled.status, 303);
  EXPECT_EQ(QUrlQuery(cancelled.location).queryItemValue("error"), "access_denied");
  EXPECT_EQ(QUrlQuery(cancelled.location).queryItemValue("state"), "s-42");
}

}  // namespace
}  // namespace zovra::peers
