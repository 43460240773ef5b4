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
