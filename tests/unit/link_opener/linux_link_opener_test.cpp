#include <string>
#include <vector>

#include <QDesktopServices>
#include <QObject>
#include <QUrl>
#include <gtest/gtest.h>

#include "async/blocking_wait.h"
#include "plugins/link_opener/linux/linux_link_opener.h"

namespace zovra::plugins {
namespace {

// Stands in for the desktop's applications: every scheme the test knows lands here.
class OpenedLinks : public QObject {
  Q_OBJECT

 public:
  static constexpr const char* kSchemes[] = {"http", "https", "mailto", "file", "javascript", "ftp", "zoommtg", "data"};

  OpenedLinks() {
    for (const char* scheme : kSchemes) QDesktopServices::setUrlHandler(scheme, this, "open");
  }
  ~OpenedLinks() override {
    for (const char* scheme : kSchemes) QDesktopServices::unsetUrlHandler(scheme);
  }

  std::vector<std::string> links;

 public slots:
  void open(const QUrl& url) { links.push_back(url.toString().toStdString()); }
};

TEST(LinuxLinkOpener, OpensWebAndMailLinksAndRefusesEveryOtherKind) {
  struct Row {
    std::string url;
    bool allowed;
  };
  const std::vector<Row> rows{
      {"https://portal.zovra.test/signin?desktop=true&port=41234", true},
      {"http://127.0.0.1:8000/", true},
      {"HTTPS://portal.zovra.test/", true},
      {"mailto:support@zovra.test", true},
      {"mailto:support@zovra.test?subject=Help&body=It%20stopped", true},
      {"mailto:SUPPORT@zovra.test?Subject=Help", true},
      {"mailto:a@zovra.test,b.c+d@mail.zovra.test", true},
      {"mailto:support@zovra.test?attach=/etc/passwd", false},
      {"mailto:support@zovra.test?subject=Help&attachment=%2Fhome%2Fann%2Fnotes.pdf", false},
      {"mailto:support@zovra.test?cc=other@attacker.example", false},
      {"mailto:support@zovra.test?bcc=other@attacker.example", false},
      {"mailto:support@zovra.test?subject=a&subject=b", false},
      {"mailto:support@zovra.test#part", false},
      {"mailto:?subject=Help", false},
      {"mailto:", false},
      {"mailto:not-an-address", false},
      {"mailto:a%3Fattach%3D%2Fetc%2Fpasswd@zovra.test", false},
      {"mailto:support@zovra.test%0D%0ABcc:%20x@attacker.example", false},
      {"mailto:a@@zovra.test", false},
      {"mailto:a@.zovra.test", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"ftp://files.zovra.test/a", false},
      {"zoommtg://zoom.us/join?confno=1", false},
      {"data:text/html,<script>alert(1)</script>", false},
      {"https://", false},
      {"/usr/bin/xterm", false},
      {"", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.url);
    OpenedLinks desktop;
    LinuxLinkOpener opener;
    EXPECT_EQ(async::blockingWait(opener.canOpenUrl(row.url)), row.allowed);
    if (row.allowed) {
      async::blockingWait(opener.openUrl(row.url));
      ASSERT_EQ(desktop.links.size(), 1u);
      EXPECT_EQ(QUrl(QString::fromStdString(desktop.links[0])), QUrl(QString::fromStdString(row.url)));
    } else {
      EXPECT_THROW(async::blockingWait(opener.openUrl(row.url)), LinkOpenerError);
      EXPECT_TRUE(desktop.links.empty());
    }
  }
}

TEST(LinuxLinkOpener, RefusalNamesTheLinkWithoutItsQueryFragmentOrUserEvenWhenItCannotBeParsed) {
  struct Row {
    std::string link;
    std::string message;
  };
  const std::vector<Row> rows{
      {"javascript:alert(1)", "Refused to open \"javascript:alert(1)\": "},
      {"mailto:bob@zovra.test?attach=/home/ann/token.txt", "Refused to open \"mailto:bob@zovra.test\": "},
      {"https://exa mple.test/a?token=secret-1", "Refused to open \"https://exa mple.test/a\": "},
      {"https://ann:secret-1@exa mple.test/a#secret-1", "Refused to open \"https://exa mple.test/a\": "},
      {"file:///home/ann/notes?secret-1", "Refused to open \"file:///home/ann/notes\": "},
      {"", "Refused to open an empty link: "},
      {"zoommtg:" + std::string(500, 'x'), "Refused to open \"zoommtg:" + std::string(192, 'x') + "\xE2\x80\xA6\": "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.link);
    LinuxLinkOpener opener;
    try {
      async::blockingWait(opener.openUrl(row.link));
      ADD_FAILURE() << "opened";
    } catch (const LinkOpenerError& error) {
      const std::string message = error.what();
      EXPECT_EQ(message.rfind(row.message, 0), 0u) << message;
      EXPECT_EQ(message.find("secret-1"), std::string::npos) << message;
    }
  }
}

TEST(LinuxLinkOpener, LinkThatNothingCanOpenFailsWithTheLinkButNotItsQuery) {
  LinuxLinkOpener opener;
  try {
    async::blockingWait(opener.openUrl("https://portal.zovra.test/signin?token=secret-1"));
    FAIL() << "opening succeeded without any application";
  } catch (const LinkOpenerError& error) {
    const std::string message = error.what();
    EXPECT_NE(message.find("https://portal.zovra.test/signin"), std::string::npos) << message;
    EXPECT_EQ(message.find("secret-1"), std::string::npos) << message;
  }
}

}  // namespace
}  // namespace zovra::plugins

#include "linux_link_opener_test.moc"
