/*
 * Checks the HTML that successPage builds from a portal address: the heading, a link to the
 * address plus "/portal" whose text drops the scheme, the order of the paragraphs, some CSS rules
 * and a size band. The second test checks that &, ", < and > in the address are escaped both in
 * the href and in the link text, so the address cannot add markup.
 */
#include <string>

#include <gtest/gtest.h>

#include "portal_sign_in/success_page.h"

namespace zovra::portal_sign_in {
namespace {

TEST(SuccessPage, ConfirmsTheSignInAndLinksThePortalPageByItsAddressWithoutScheme) {
  const std::string page = successPage("https://portal.zovra.test");

  EXPECT_NE(page.find("<h1>Successfully Authenticated!</h1>"), std::string::npos);
  EXPECT_NE(page.find("<p>If this is your first time signing in, please complete your account setup at "
                      "<a href=\"https://portal.zovra.test/portal\">portal.zovra.test/portal</a></p>"),
            std::string::npos);
  EXPECT_NE(page.find("<p>Otherwise you may now safely close this window.</p>"), std::string::npos);
  // Positions prove the order: heading, then the setup hint, then the closing line.
  EXPECT_LT(page.find("Successfully Authenticated!</h1>"), page.find("If this is"));
  EXPECT_LT(page.find("If this is"), page.find("Otherwise"));
  for (const char* rule : {"min-width: 280px", "max-width: 600px", "padding: 24px", "border-radius: 8px", "width: 50%"})
    EXPECT_NE(page.find(rule), std::string::npos) << rule;
  // The size band catches styling that is lost or repeated.
  EXPECT_GT(page.size(), 1500u);
  EXPECT_LT(page.size(), 2100u);
}

TEST(SuccessPage, EscapesThePortalAddress) {
  // The trailing '/' yields ".../portal" rather than "//portal", and "%1" comes out unchanged.
  const std::string page = successPage("http://portal.zovra.test/a?b=1&c=\"%1<script>\"/");

  EXPECT_NE(page.find("<a href=\"http://portal.zovra.test/a?b=1&amp;c=&quot;%1&lt;script&gt;&quot;/portal\">"
                      "portal.zovra.test/a?b=1&amp;c=&quot;%1&lt;script&gt;&quot;/portal</a>"),
            std::string::npos)
      << page;
  EXPECT_EQ(page.find("<script>"), std::string::npos);
}

}  // namespace
}  // namespace zovra::portal_sign_in
