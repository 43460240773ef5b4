/*
 * Drives EngineWindow inside this process against the test engine and checks, through the engine's
 * text report and Win32 queries, when the window shows, which plugins register and in what order,
 * how messages, font and DPI changes and activation reach the engine and its view, and what
 * destruction releases. SetUp empties the report and TearDown clears ZOVRA_TEST_ENGINE; create()
 * sets that variable before it constructs the window, so each test picks its engine options. Tests
 * that loop over cases reset the report themselves, because SetUp runs only once per test. The
 * last test checks that Win32Window's shared window class stays registered exactly while any
 * window object lives.
 */
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "host/windows/engine_window.h"
#include "support/programs.h"
#include "test_engine/test_engine_probe.h"

namespace zovra::host {
namespace {

using windows_test::waitUntil;
using namespace std::chrono_literals;

// Splits the current report into lines. Each call reads the report afresh, so it also sees lines
// written since the previous call.
std::vector<std::string> reportLines() {
  std::vector<std::string> lines;
  std::istringstream report(TestEngineReport());
  for (std::string line; std::getline(report, line);) lines.push_back(line);
  return lines;
}

bool reportHas(const std::string& prefix) {
  for (const std::string& line : reportLines()) {
    if (line.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

RECT windowRect(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  return rect;
}

RECT clientRect(HWND window) {
  RECT rect{};
  GetClientRect(window, &rect);
  return rect;
}

// Compares width and height only, so the client rectangles of the parent and of the view can be
// compared whatever their positions.
bool sameSize(const RECT& a, const RECT& b) {
  return a.right - a.left == b.right - b.left && a.bottom - a.top == b.bottom - b.top;
}

// Each test starts with an empty report and the test engine's options of its choice.
class EngineWindowTest : public testing::Test {
 protected:
  void SetUp() override { TestEngineResetReport(); }
  void TearDown() override { SetEnvironmentVariableA("ZOVRA_TEST_ENGINE", nullptr); }

  // Sets the engine options first, then creates the window at 10,10 with a size of 640x480. The
  // creation result is only expected, not asserted, so failure tests still get the object back to
  // inspect.
  std::unique_ptr<EngineWindow> create(const char* options = "", bool expectCreated = true) {
    SetEnvironmentVariableA("ZOVRA_TEST_ENGINE", options);
    EngineProject project;
    project.appLibraryPath = L"data\\app.so";
    project.entryArguments = {"arg"};
    auto window = std::make_unique<EngineWindow>(project);
    EXPECT_EQ(window->CreateTopLevel(L"zovra", POINT{10, 10}, SIZE{640, 480}), expectCreated);
    return window;
  }

  static bool waitUntilShown(const EngineWindow& window) {
    return waitUntil([&] { return IsWindowVisible(window.WindowHandle()) != FALSE; }, 5s);
  }
};

TEST_F(EngineWindowTest, HiddenUntilTheFirstFrameThenShownWithTheViewEmbeddedAndFillingIt) {
  auto window = create("frame-delay=200");
  HWND topLevel = window->WindowHandle();
  ASSERT_NE(topLevel, nullptr);
  EXPECT_FALSE(IsWindowVisible(topLevel));
  wchar_t className[64];
  wchar_t title[64];
  GetClassNameW(topLevel, className, 64);
  GetWindowTextW(topLevel, title, 64);
  EXPECT_STREQ(className, L"ENGINE_HOST_MAIN_WINDOW");
  EXPECT_STREQ(title, L"zovra");

  HWND view = window->ChildWindowHandle();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(GetParent(view), topLevel);
  EXPECT_EQ(GetFocus(), view);
  // The controller line must carry the parent's client size, which shows the view was sized to the
  // client area at creation.
  const RECT client = clientRect(topLevel);
  EXPECT_TRUE(reportHas("controller " + std::to_string(client.right) + "x" + std::to_string(client.bottom)))
      << TestEngineReport();

  ASSERT_TRUE(waitUntilShown(*window)) << TestEngineReport();
  const std::string size = std::to_string(client.right) + "x" + std::to_string(client.bottom);
  EXPECT_TRUE(reportHas("frame embedded=1 view=" + size + " client=" + size + " visible-before=0 "))
      << TestEngineReport();
  EXPECT_TRUE(reportHas("frame callback done visible=1")) << TestEngineReport();
}

TEST_F(EngineWindowTest, RegistersTheSeventeenPluginsInTheirOrderBeforeTheFirstFrame) {
  auto window = create();
  ASSERT_TRUE(waitUntilShown(*window));
  const char* order[] = {"AudioPlaybackPlugin",  "UpdateCheckPlugin",   "BackendFirestorePlugin",
                         "NetworkStatusPlugin",  "ScreenCapturePlugin", "BackendAppCheckPlugin",
                         "BackendAuthPlugin",    "BackendCorePlugin",   "BackendStoragePlugin",
                         "EngineHandlePlugin",   "AudioCapturePlugin",  "RelaunchPlugin",
                         "DisplayInfoPlugin",    "CrashReporterPlugin", "DesktopBridgePlugin",
                         "LinkOpenerPlugin",     "WindowControlPlugin"};
  std::vector<std::string> expected;
  // Each plugin gets a registrar line. Every plugin except CrashReporterPlugin also gets a
  // "registered X with X" line right after it.
  for (std::string name : order) {
    expected.push_back("registrar " + name);
    if (name != "CrashReporterPlugin") expected.push_back("registered " + name + " with " + name);
  }
  std::vector<std::string> registration;
  for (const std::string& line : reportLines()) {
    // Collection stops at the first frame line, so a registration made after the first frame shows
    // up as missing.
    if (line.rfind("frame", 0) == 0) break;
    if (line.rfind("registrar ", 0) == 0 || line.rfind("registered ", 0) == 0) registration.push_back(line);
  }
  EXPECT_EQ(registration, expected);
}

TEST_F(EngineWindowTest, NeverShownWhenTheEngineDrawsNoFrame) {
  auto window = create("no-frame");
  waitUntil([] { return false; }, 300ms);
  EXPECT_FALSE(IsWindowVisible(window->WindowHandle()));
}

TEST_F(EngineWindowTest, CreationFailsAndTheWindowStaysHiddenWhenTheEngineOrItsViewCannotBeCreated) {
  struct Case {
    const char* options;
    bool engineExists;
  };
  for (const Case& c : {Case{"refuse-engine", false}, Case{"no-view", true}}) {
    SCOPED_TRACE(c.options);
    TestEngineResetReport();
    auto window = create(c.options, false);
    // Unlike the fail-window case, the top-level handle exists here even though creation failed.
    ASSERT_NE(window->WindowHandle(), nullptr);
    waitUntil([] { return false; }, 100ms);
    EXPECT_FALSE(IsWindowVisible(window->WindowHandle()));
    EXPECT_FALSE(reportHas("registrar")) << TestEngineReport();
    // A font change reaches the engine only when there is one.
    SendMessageW(window->WindowHandle(), WM_FONTCHANGE, 0, 0);
    // Fonts are reloaded only when an engine was made: that holds for no-view, but not for
    // refuse-engine.
    EXPECT_EQ(reportHas("fonts reloaded"), c.engineExists);
  }
}

TEST_F(EngineWindowTest, CreationFailsWithoutAnEngineWhenTheWindowCannotBeCreated) {
  auto window = create("fail-window", false);
  EXPECT_EQ(window->WindowHandle(), nullptr);
  // No create line at all: the engine is never attempted once the window fails.
  EXPECT_FALSE(reportHas("create")) << TestEngineReport();
}

TEST_F(EngineWindowTest, EveryMessageIsOfferedToTheEngineFirst) {
  struct Case {
    const char* options;
    bool viewFollowsTheResize;
  };
  // When the engine claims WM_SIZE, the window's own handling is skipped, so the view keeps its
  // old size.
  for (const Case& c : {Case{"", true}, Case{"claim=5", false}}) {  // 5: WM_SIZE
    SCOPED_TRACE(c.options);
    TestEngineResetReport();
    auto window = create(c.options);
    ASSERT_TRUE(waitUntilShown(*window));
    // The count is taken before the resize, so only offers caused by SetWindowPos are measured.
    const int offeredBefore = TestEngineOfferedCount(WM_SIZE);
    SetWindowPos(window->WindowHandle(), nullptr, 0, 0, 900, 700, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_GT(TestEngineOfferedCount(WM_SIZE), offeredBefore);
    EXPECT_EQ(sameSize(clientRect(window->ChildWindowHandle()), clientRect(window->WindowHandle())),
              c.viewFollowsTheResize);
  }
}

TEST_F(EngineWindowTest, AFontChangeReloadsTheEnginesFonts) {
  auto window = create();
  SendMessageW(window->WindowHandle(), WM_FONTCHANGE, 0, 0);
  EXPECT_TRUE(reportHas("fonts reloaded"));
}

TEST_F(EngineWindowTest, ADpiChangeMovesTheWindowToTheSuggestedRectangleWithTheViewFollowing) {
  auto window = create();
  ASSERT_TRUE(waitUntilShown(*window));
  RECT suggested{50, 60, 50 + 1200, 60 + 900};
  // The new DPI goes in both words of wParam, and lParam points at the suggested rectangle.
  // SendMessageW is synchronous, so the local RECT is still valid while it is handled.
  SendMessageW(window->WindowHandle(), WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
  const RECT now = windowRect(window->WindowHandle());
  EXPECT_EQ(now.left, 50);
  EXPECT_EQ(now.top, 60);
  EXPECT_EQ(now.right, 1250);
  EXPECT_EQ(now.bottom, 960);
  EXPECT_TRUE(sameSize(clientRect(window->ChildWindowHandle()), clientRect(window->WindowHandle())));
}

TEST_F(EngineWindowTest, ActivationGivesTheViewTheKeyboardFocus) {
  auto window = create();
  ASSERT_TRUE(waitUntilShown(*window));
  // Focus is moved to the top-level window first, so the check below shows that activation itself
  // moves it to the view.
  SetFocus(window->WindowHandle());
  ASSERT_EQ(GetFocus(), window->WindowHandle());
  SendMessageW(window->WindowHandle(), WM_ACTIVATE, WA_ACTIVE, 0);
  EXPECT_EQ(GetFocus(), window->ChildWindowHandle());
}

TEST_F(EngineWindowTest, DestroyingTheWindowEndsTheEngineAndTheLoopWhenAsked) {
  for (bool quitWhenClosed : {true, false}) {
    SCOPED_TRACE(quitWhenClosed ? "quit when closed" : "keep the loop");
    TestEngineResetReport();
    auto window = create();
    ASSERT_TRUE(waitUntilShown(*window));
    // After DestroyWindow the object must drop its handle and its controller, and the engine must
    // report "destroyed". WM_QUIT is posted only in the quit-when-closed case, and PM_REMOVE takes
    // it out so the next case starts without it.
    window->SetQuitWhenClosed(quitWhenClosed);
    DestroyWindow(window->WindowHandle());
    EXPECT_EQ(window->WindowHandle(), nullptr);
    EXPECT_EQ(window->ViewController(), nullptr);
    EXPECT_TRUE(reportHas("destroyed"));
    MSG quit;
    EXPECT_EQ(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE, quitWhenClosed);
  }
}

TEST(Win32Window, TheWindowClassIsGivenBackWithTheLastWindowObject) {
  auto registered = [] {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    return GetClassInfoExW(GetModuleHandleW(nullptr), kHostWindowClassName, &windowClass) != FALSE;
  };
  // The live count rises when the objects are constructed, before CreateTopLevel is called.
  const int before = Win32Window::LiveWindowCount();
  auto first = std::make_unique<Win32Window>();
  auto second = std::make_unique<Win32Window>();
  EXPECT_EQ(Win32Window::LiveWindowCount(), before + 2);
  ASSERT_TRUE(first->CreateTopLevel(L"first", POINT{10, 10}, SIZE{200, 100}));
  ASSERT_TRUE(second->CreateTopLevel(L"second", POINT{30, 30}, SIZE{200, 100}));
  EXPECT_TRUE(registered());

  HWND firstWindow = first->WindowHandle();
  // Destroying the object destroys its window. The class stays registered until the last object is
  // gone.
  first.reset();
  EXPECT_FALSE(IsWindow(firstWindow));
  EXPECT_TRUE(registered()) << "another window object still lives";
  second.reset();
  EXPECT_EQ(Win32Window::LiveWindowCount(), before);
  EXPECT_FALSE(registered());
}

}  // namespace
}  // namespace zovra::host
