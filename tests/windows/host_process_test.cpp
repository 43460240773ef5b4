// zovra.exe as a user starts it, against the test engine and plugin libraries beside it: what
// reaches the engine, when the window shows, its size per DPI, and the exit code.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "support/programs.h"

namespace zovra::windows_test {
namespace {

// The class name by which the child process's top-level window is found.
constexpr const wchar_t* kHostClass = L"ENGINE_HOST_MAIN_WINDOW";

// One run of zovra.exe with the test engine's options and report.
class HostRun {
 public:
  // Each run gets a new temporary report file, and the child's environment tells the test engine
  // its options and where to write. _report is declared before _process, so it is already set when
  // the process constructor reads it.
  explicit HostRun(const std::wstring& commandLine, const std::wstring& engineOptions = L"")
      : _report(temporaryFile(L"zvr")),
        _process(programBesideTests(L"zovra.exe"), commandLine,
                 {{L"ZOVRA_TEST_ENGINE", engineOptions}, {L"ZOVRA_TEST_ENGINE_REPORT", _report}}) {}
  ~HostRun() { DeleteFileW(_report.c_str()); }

  ChildProcess& process() { return _process; }
  std::vector<std::string> report() const { return readLines(_report); }

  // Rereads the report file on every call and gives the first line that starts with the prefix.
  std::optional<std::string> reportLine(const std::string& prefix) const {
    for (const std::string& line : report()) {
      if (line.rfind(prefix, 0) == 0) return line;
    }
    return std::nullopt;
  }

  // Closes the window as another application would and gives the exit code.
  std::optional<DWORD> closeAndWait(HWND window) {
    // The close is posted rather than sent, so the test never blocks inside the other process's
    // window procedure.
    PostMessageW(window, WM_CLOSE, 0, 0);
    return _process.waitForExit(10s);
  }

 private:
  std::wstring _report;
  ChildProcess _process;
};

// Hex-encodes each argument, so blanks, commas and non-ASCII bytes compare exactly. For example
// {"a","b"} gives "args=[" + hexOf("a") + "," + hexOf("b") + "]", and no arguments give "args=[]".
std::string argumentsLine(const std::vector<std::string>& arguments) {
  std::string line = "args=[";
  for (std::size_t i = 0; i < arguments.size(); ++i) line += (i ? "," : "") + hexOf(arguments[i]);
  return line + "]";
}

TEST(HostProcess, StartsTheEngineOnTheDataFolderShowsOnTheFirstFrameAndExitsWithZeroWhenClosed) {
  // Mixes a quoted blank, Latin and CJK characters and a surrogate pair. The expected arguments
  // below are the same text in UTF-8, without the quotes.
  HostRun run(L"plain \"with blank\" M\u00fcller\u2713\u65e5\u672c \xd83d\xde00");
  HWND window = run.process().waitForWindow(kHostClass, 10s);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(waitUntil([&] { return IsWindowVisible(window) != FALSE; }, 10s));
  wchar_t title[32];
  GetWindowTextW(window, title, 32);
  EXPECT_STREQ(title, L"zovra");
  EXPECT_EQ(run.closeAndWait(window), 0u);

  const std::vector<std::string> report = run.report();
  ASSERT_FALSE(report.empty());
  EXPECT_EQ(run.reportLine("create "),
            "create assets=data\\engine_assets icu=data\\icudtl.dat app=data\\app.so entry= " +
                argumentsLine({"plain", "with blank", "M\xc3\xbcller\xe2\x9c\x93\xe6\x97\xa5\xe6\x9c\xac",
                               "\xf0\x9f\x98\x80"}) +
                " settings=0,0,0,0");
  // visible-before=0 shows the window was still hidden when the first frame arrived; the callback
  // line after it shows the window was then visible.
  const auto frame = run.reportLine("frame embedded=");
  ASSERT_TRUE(frame);
  EXPECT_NE(frame->find("embedded=1 "), std::string::npos) << *frame;
  EXPECT_NE(frame->find("visible-before=0 "), std::string::npos) << *frame;
  EXPECT_TRUE(run.reportLine("frame callback done visible=1"));
  EXPECT_EQ(report.back(), "destroyed");
  // CrashReporterPlugin has a registrar line but no "registered" line, so 17 plugins give 16
  // registered lines.
  EXPECT_EQ(std::count(report.begin(), report.end(), "registrar CrashReporterPlugin"), 1);
  EXPECT_EQ(std::count_if(report.begin(), report.end(),
                          [](const std::string& line) { return line.rfind("registered ", 0) == 0; }),
            16);
}

TEST(HostProcess, TheCommandLineReachesTheEngineAsUtf8Arguments) {
  struct Case {
    std::wstring commandLine;
    std::vector<std::string> arguments;
  };
  // The last case has a lone high surrogate. The whole command line then becomes one empty
  // argument instead of being dropped.
  const Case cases[] = {
      {L"", {}},
      {L"one \"two words\"", {"one", "two words"}},
      {L"\"\" tail", {"", "tail"}},
      {L"a\xd800z", {""}},  // not valid UTF-16: passed on empty
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(narrow(c.commandLine));
    HostRun run(c.commandLine);
    HWND window = run.process().waitForWindow(kHostClass, 10s);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(run.closeAndWait(window), 0u);
    const auto created = run.reportLine("create ");
    ASSERT_TRUE(created);
    // The spaces around the pattern anchor it, so "args=[]" cannot match the start of a longer
    // list.
    EXPECT_NE(created->find(" " + argumentsLine(c.arguments) + " "), std::string::npos) << *created;
  }
}

TEST(HostProcess, ExitsWithOneWhenTheWindowTheEngineOrItsViewCannotBeCreated) {
  // Every failure mode must end the process with exit code 1 before any plugin registers or any
  // frame is reported.
  for (const wchar_t* options : {L"fail-window", L"refuse-engine", L"no-view"}) {
    SCOPED_TRACE(narrow(options));
    HostRun run(L"", options);
    EXPECT_EQ(run.process().waitForExit(10s), 1u);
    EXPECT_FALSE(run.reportLine("registrar"));
    EXPECT_FALSE(run.reportLine("frame"));
  }
}

TEST(HostProcess, StaysHiddenWhileTheEngineDrawsNoFrameAndStillExitsWithZeroWhenClosed) {
  HostRun run(L"", L"no-frame");
  HWND window = run.process().waitForWindow(kHostClass, 10s);
  ASSERT_NE(window, nullptr);
  // The predicate never holds, so this is a fixed 500 ms wait that gives the engine time to draw
  // if it were going to.
  waitUntil([] { return false; }, 500ms);
  EXPECT_FALSE(IsWindowVisible(window));
  EXPECT_EQ(run.closeAndWait(window), 0u);
}

TEST(HostProcess, OriginAndSizeAreScaledToTheDpiOfTheMonitor) {
  struct Case {
    DWORD dpi;
    std::string window;
  };
  // Sets the user's LogPixels value before each run; the host is expected to report that DPI and
  // scale its window to it.
  RegistryValueOverride logPixels(L"Control Panel\\Desktop", L"LogPixels", std::nullopt);
  // Origin and size scale from 10,10 1280x720 by dpi/96. At 120 that gives 12.5, cut to 12, and
  // 1600x900; at 144 it gives 15,15 and 1920x1080.
  for (const Case& c : {Case{96, "window=10,10 1280x720"}, Case{120, "window=12,12 1600x900"},
                        Case{144, "window=15,15 1920x1080"}}) {
    SCOPED_TRACE(c.dpi);
    logPixels.set(c.dpi);
    HostRun run(L"");
    HWND window = run.process().waitForWindow(kHostClass, 10s);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(waitUntil([&] { return IsWindowVisible(window) != FALSE; }, 10s));
    EXPECT_EQ(run.closeAndWait(window), 0u);
    EXPECT_TRUE(run.reportLine("dpi " + std::to_string(c.dpi)));
    const auto frame = run.reportLine("frame embedded=");
    ASSERT_TRUE(frame);
    EXPECT_NE(frame->find(c.window), std::string::npos) << *frame;
  }
}

}  // namespace
}  // namespace zovra::windows_test
