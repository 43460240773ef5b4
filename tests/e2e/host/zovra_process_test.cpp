/*
 * Starts the zovra executable as a child QProcess and checks its exit code in four situations: its
 * X11 window is closed, there is no display, its application module is absent, and a test module
 * makes it relaunch. XConnection opens its own xcb connection, polls the root window's direct
 * children for a viewable window by WM_NAME, and asks that window to close through the shared
 * support helper. Each test gets a fresh fixture QTemporaryDir, which environment() passes to
 * usePrivateDesktop. The missing-module and relaunch cases run a copy of the executable and its
 * libraries made in another temporary folder.
 */
#include <optional>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include "support/private_desktop.h"
#include "support/x11_window_close.h"

// The real executable with its real application module, on the test's own X server, with
// desktop folders of the test's own.
namespace {

// Built at compile time by string-literal concatenation with the ZOVRA_BIN_DIR macro.
const QString kZovra = QStringLiteral(ZOVRA_BIN_DIR "/zovra");

class XConnection {
 public:
  // With null arguments xcb_connect uses the DISPLAY of the test process, and on failure it still
  // returns a connection object in an error state, so callers check ok() before use.
  XConnection() : _connection(xcb_connect(nullptr, nullptr)) {}
  ~XConnection() { xcb_disconnect(_connection); }
  bool ok() const { return xcb_connection_has_error(_connection) == 0; }

  // The viewable top-level window whose WM_NAME is `title`.
  std::optional<xcb_window_t> findViewable(const std::string& title) {
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(_connection)).data->root;
    // Only direct children of the first screen's root are searched; a null reply skips the loop,
    // and the loop stops at the first match.
    auto tree = xcb_query_tree_reply(_connection, xcb_query_tree(_connection, root), nullptr);
    std::optional<xcb_window_t> found;
    for (int i = 0; tree && i < xcb_query_tree_children_length(tree) && !found; ++i) {
      xcb_window_t window = xcb_query_tree_children(tree)[i];
      if (nameOf(window) == title && viewable(window)) found = window;
    }
    // xcb replies are allocated for the caller to free; free of a null reply does nothing.
    free(tree);
    return found;
  }

  void requestClose(xcb_window_t window) { zovra::test_support::requestWindowClose(_connection, window); }

 private:
  std::string nameOf(xcb_window_t window) {
    auto reply = xcb_get_property_reply(
        _connection, xcb_get_property(_connection, 0, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 0, 64), nullptr);
    std::string name;
    if (reply) name.assign(static_cast<const char*>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
    free(reply);
    return name;
  }
  bool viewable(xcb_window_t window) {
    auto reply = xcb_get_window_attributes_reply(_connection, xcb_get_window_attributes(_connection, window), nullptr);
    // A failed request counts as not viewable, as do unmapped windows and windows under an
    // unmapped ancestor.
    const bool result = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    free(reply);
    return result;
  }
  xcb_connection_t* _connection;
};

class ZovraProcess : public ::testing::Test {
 protected:
  QProcessEnvironment environment() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    zovra::test_support::usePrivateDesktop(environment, desktop.path());
    return environment;
  }

  QTemporaryDir desktop;
};

TEST_F(ZovraProcess, ShowsItsWindowAndExitsWithZeroWhenItIsClosed) {
  QProcess zovra;
  zovra.setProcessEnvironment(environment());
  zovra.setProcessChannelMode(QProcess::ForwardedChannels);
  zovra.start(kZovra, {"an argument", "Müller"});
  ASSERT_TRUE(zovra.waitForStarted());
  XConnection x;
  ASSERT_TRUE(x.ok());
  std::optional<xcb_window_t> window;
  // Up to 100 polls 50 ms apart, about 5 s; qWait keeps the Qt event loop running between them.
  for (int i = 0; i < 100 && !window; ++i) {
    QTest::qWait(50);
    window = x.findViewable("zovra");
  }
  ASSERT_TRUE(window) << "no viewable window titled zovra appeared";
  x.requestClose(*window);
  // The close request must end the process within 10 s, normally and with code 0.
  ASSERT_TRUE(zovra.waitForFinished(10000));
  EXPECT_EQ(zovra.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(zovra.exitCode(), 0);
}

TEST_F(ZovraProcess, ExitsWithOneWithoutADisplay) {
  QProcess zovra;
  QProcessEnvironment withoutDisplay = environment();
  // All three are removed so that the child is given neither an X11 nor a Wayland display nor a
  // forced platform plugin, and it must exit normally with 1.
  withoutDisplay.remove("DISPLAY");
  withoutDisplay.remove("QT_QPA_PLATFORM");
  withoutDisplay.remove("WAYLAND_DISPLAY");
  zovra.setProcessEnvironment(withoutDisplay);
  zovra.start(kZovra, {});
  ASSERT_TRUE(zovra.waitForFinished(10000));
  EXPECT_EQ(zovra.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(zovra.exitCode(), 1);
}

// The executable and its libraries, copied into `folder` without an application module.
void copyZovraWithoutItsModule(const QTemporaryDir& folder) {
  ASSERT_TRUE(folder.isValid());
  const QDir bin(ZOVRA_BIN_DIR);
  // Copies only files named zovra or matching *.so* at the top of the folder; QDir::Files excludes
  // subfolders such as data.
  for (const QString& file : bin.entryList({"zovra", "*.so*"}, QDir::Files)) {
    ASSERT_TRUE(QFile::copy(bin.filePath(file), folder.filePath(file)));
  }
  // Replaces the copy's permissions with owner read and execute only.
  QFile::setPermissions(folder.filePath("zovra"), QFile::ExeOwner | QFile::ReadOwner);
}

TEST_F(ZovraProcess, ExitsWithOneWhenTheApplicationModuleIsMissing) {
  QTemporaryDir folder;
  copyZovraWithoutItsModule(folder);
  QProcess zovra;
  zovra.setProcessEnvironment(environment());
  // Merged channels let readAll carry the child's error output into the failure message.
  zovra.setProcessChannelMode(QProcess::MergedChannels);
  zovra.start(folder.filePath("zovra"), {});
  ASSERT_TRUE(zovra.waitForFinished(10000));
  EXPECT_EQ(zovra.exitCode(), 1) << zovra.readAll().toStdString();
}

TEST_F(ZovraProcess, ARelaunchStartsANewCopyWithTheSameArgumentsAndEndsThisOneWithZero) {
  QTemporaryDir folder;
  copyZovraWithoutItsModule(folder);
  ASSERT_TRUE(QDir(folder.path()).mkdir("data"));
  // The module built for the relaunch test goes to data/app.so beside the copied executable.
  ASSERT_TRUE(QFile::copy(ZOVRA_RELAUNCH_APP_MODULE, folder.filePath("data/app.so")));
  const QString record = folder.filePath("relaunched.txt");
  QProcessEnvironment recording = environment();
  // Per the check below, the new copy writes each argument it received on its own line into this
  // file.
  recording.insert("ZOVRA_TEST_RELAUNCH_RECORD", record);

  QProcess zovra;
  zovra.setProcessChannelMode(QProcess::ForwardedChannels);
  zovra.setProcessEnvironment(recording);
  // A space, a non-ASCII letter and shell punctuation must all reach the new copy unchanged, one
  // argument per line.
  zovra.start(folder.filePath("zovra"), {"an argument", "Müller", "two words; rm -rf x"});
  ASSERT_TRUE(zovra.waitForFinished(20000));
  EXPECT_EQ(zovra.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(zovra.exitCode(), 0);

  // The new copy writes what it received and ends on its own.
  ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(record) && QFileInfo(record).size() > 0; }, 20000));
  QFile file(record);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // Each argument ends with a newline; a split, joined or quoted argument would change the text.
  EXPECT_EQ(QString::fromUtf8(file.readAll()), "an argument\nMüller\ntwo words; rm -rf x\n");
}

}  // namespace
