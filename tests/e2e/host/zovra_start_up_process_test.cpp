#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include "unit/window_control/x11_probe.h"

// The real executable started as a physician starts it, on a private X server with a window
// manager: with no update feed to read and its backend named at loopback addresses where
// nothing answers, it comes up on its sign-in screen.
namespace {

using namespace std::chrono_literals;

// The client windows titled `title` that the X server shows, found below the window manager's frames.
class TitledWindows {
 public:
  TitledWindows() : _connection(xcb_connect(nullptr, nullptr)) {}
  ~TitledWindows() { xcb_disconnect(_connection); }
  TitledWindows(const TitledWindows&) = delete;
  TitledWindows& operator=(const TitledWindows&) = delete;

  std::optional<xcb_window_t> findViewable(const std::string& title) {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(_connection)).data->root;
    for (const xcb_window_t frame : children(root)) {
      if (!viewable(frame)) continue;
      if (nameOf(frame) == title) return frame;
      for (const xcb_window_t client : children(frame)) {
        if (nameOf(client) == title && viewable(client)) return client;
      }
    }
    return std::nullopt;
  }

 private:
  std::vector<xcb_window_t> children(xcb_window_t window) {
    auto* tree = xcb_query_tree_reply(_connection, xcb_query_tree(_connection, window), nullptr);
    std::vector<xcb_window_t> found;
    if (tree) found.assign(xcb_query_tree_children(tree), xcb_query_tree_children(tree) + xcb_query_tree_children_length(tree));
    std::free(tree);
    return found;
  }
  std::string nameOf(xcb_window_t window) {
    auto* reply = xcb_get_property_reply(
        _connection, xcb_get_property(_connection, 0, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 0, 64), nullptr);
    std::string name;
    if (reply) name.assign(static_cast<const char*>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
    std::free(reply);
    return name;
  }
  bool viewable(xcb_window_t window) {
    auto* reply = xcb_get_window_attributes_reply(_connection, xcb_get_window_attributes(_connection, window), nullptr);
    const bool result = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(reply);
    return result;
  }

  xcb_connection_t* _connection;
};

QProcessEnvironment signInStart() {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("ZOVRA_WEB_PORTAL_ADDRESS", "http://127.0.0.1:1");
  environment.insert("ZOVRA_BACKEND_API_KEY", "test-api-key");
  environment.insert("ZOVRA_BACKEND_APP_ID", "1:1234:web:abcd");
  environment.insert("ZOVRA_BACKEND_PROJECT_ID", "demo-zovra");
  environment.insert("ZOVRA_BACKEND_FIRESTORE", "127.0.0.1:1");
  environment.insert("ZOVRA_BACKEND_FIRESTORE_TLS", "false");
  environment.insert("ZOVRA_BACKEND_IDENTITY_TOOLKIT", "http://127.0.0.1:1");
  environment.insert("ZOVRA_BACKEND_SECURE_TOKEN", "http://127.0.0.1:1");
  environment.insert("ZOVRA_BACKEND_STORAGE", "http://127.0.0.1:1");
  environment.insert("ZOVRA_ERROR_REPORTING_DSN", "");
  return environment;
}

// The window is shown once, where it stays: a window that first appears at the size and place
// the host created it with and is then moved and shrunk flickers before the user's eyes.
TEST(ZovraStartUpProcess, TheSignInWindowAppearsOnceAtItsFinalSizeAndPlace) {
  X11Probe probe;
  ASSERT_TRUE(probe.windowManagerRunning());
  QProcess zovra;
  zovra.setProcessEnvironment(signInStart());
  zovra.setProcessChannelMode(QProcess::MergedChannels);
  zovra.start(QStringLiteral(ZOVRA_BIN_DIR "/zovra"), {});
  ASSERT_TRUE(zovra.waitForStarted());
  QString console;

  // Every place the window is seen at, from its first showing until the sign-in screen has been
  // up for a second.
  TitledWindows windows;
  std::optional<xcb_window_t> window;
  std::vector<QRect> seen;
  std::optional<QElapsedTimer> signInShown;
  QElapsedTimer elapsed;
  elapsed.start();
  while (elapsed.elapsed() < 20000 && !(signInShown && signInShown->elapsed() > 1000)) {
    if (!window) window = windows.findViewable("zovra");
    if (window) {
      const QRect now = probe.geometry(*window);
      if (seen.empty() || seen.back() != now) seen.push_back(now);
    }
    console += QString::fromUtf8(zovra.readAll());
    if (!signInShown && console.contains("Router detected auth state change: null")) signInShown.emplace().start();
    QTest::qWait(2);
  }
  zovra.kill();
  zovra.waitForFinished(5000);
  console += QString::fromUtf8(zovra.readAll());

  ASSERT_TRUE(signInShown) << "zovra did not reach its sign-in screen:\n" << console.toStdString();
  ASSERT_FALSE(seen.empty()) << "no viewable window titled zovra appeared";
  const QRect screen = probe.rootGeometry();
  const QRect centred(QPoint((screen.width() - 800) / 2, (screen.height() - 600) / 2), QSize(800, 600));
  std::string places;
  for (const QRect& place : seen) {
    places += std::to_string(place.width()) + "x" + std::to_string(place.height()) + " at " +
              std::to_string(place.x()) + "," + std::to_string(place.y()) + "; ";
  }
  EXPECT_EQ(seen.size(), 1u) << "the window changed size or place after it was shown: " << places;
  EXPECT_EQ(seen.front(), centred) << "first shown as " << places;
}

}  // namespace
