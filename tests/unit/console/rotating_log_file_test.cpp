/*
 * Tests the rotating log file, both through its own write calls and as a console sink attached by
 * attachRotatingLogFile. messagesIn reads a log back, checks each line's time and process prefix,
 * and returns only the messages. StandardErrorCapture redirects descriptor 2 into a temporary file
 * so the warnings the log prints can be compared. The cases cover appending across runs, rotation
 * by size with a bounded number of older files, a folder that cannot be written, a folder that
 * cannot be made until it can, and a device that fails every write.
 */
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "console/console.h"
#include "console/rotating_log_file.h"
#include "support/console_capture.h"

namespace zovra::console {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> messagesIn(const fs::path& file) {
  const std::string process = "[" + std::to_string(::getpid()) + "] ";
  std::vector<std::string> messages;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    // "2026-12-14T09:30:00.123 [4711] message"
    EXPECT_GT(line.size(), 24 + process.size());
    EXPECT_EQ(line[10], 'T') << line;
    EXPECT_EQ(line.substr(24, process.size()), process) << "the process id: " << line;
    messages.push_back(line.substr(24 + process.size()));
  }
  return messages;
}

// What this process writes to standard error while it lives.
class StandardErrorCapture {
 public:
  // Flushing first keeps text already buffered for standard error out of the capture; dup keeps
  // the real descriptor 2 so the destructor can restore it.
  StandardErrorCapture() : _file(std::tmpfile()) {
    std::fflush(stderr);
    _saved = ::dup(2);
    ::dup2(::fileno(_file), 2);
  }
  // Flushes before restoring so text written during the capture lands in the file rather than on
  // the real standard error.
  ~StandardErrorCapture() {
    std::fflush(stderr);
    ::dup2(_saved, 2);
    ::close(_saved);
    std::fclose(_file);
  }
  // Copying is refused because two copies would each restore and close the same saved descriptor
  // and file.
  StandardErrorCapture(const StandardErrorCapture&) = delete;
  StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;

  // Rereads the whole file from the start on each call, so it returns everything captured since
  // construction, not only new lines. Reading to the end leaves the shared offset there, so later
  // writes append.
  std::vector<std::string> lines() const {
    std::fflush(stderr);
    std::vector<std::string> lines;
    std::string text;
    std::rewind(_file);
    for (int c = std::fgetc(_file); c != EOF; c = std::fgetc(_file)) text += static_cast<char>(c);
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

 private:
  std::FILE* _file;
  int _saved = -1;
};

TEST(RotatingLogFile, KeepsTheConsoleLinesButNotTheTerminalOnlyOnes) {
  QTemporaryDir home;
  const fs::path folder = fs::path(home.path().toStdString()) / "com.zovra/zovra/logs";
  {
    // The folder does not exist yet, so attaching must create every missing level beneath the
    // temporary home.
    SinkRegistration attached = attachRotatingLogFile({folder});
    printLine("Fetched 3 patients");
    printToTerminalOnly("a developer's dump");
    printLine("Recording started");
  }
  printLine("after the file was let go");
  const fs::path file = folder / "zovra.log";
  EXPECT_EQ(messagesIn(file), (std::vector<std::string>{"Fetched 3 patients", "Recording started"}));
  // The log is readable and writable by its owner and by no one else.
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

  // A later run adds to the same file.
  RotatingLogFile again({folder});
  again.write("next run");
  EXPECT_EQ(messagesIn(file).back(), "next run");
}

TEST(RotatingLogFile, StartsAFreshFileAtItsSizeAndKeepsOnlyTheNewestOlderOnes) {
  QTemporaryDir folder;
  const fs::path base = folder.path().toStdString();
  // Each entry is 24 characters of time, the process id in brackets, the message and a line
  // feed; three to a file.
  const std::uintmax_t entry = 24 + ("[" + std::to_string(::getpid()) + "] ").size() + 10;
  const std::uintmax_t limit = 3 * entry + 2;
  RotatingLogFile log({base, "zovra.log", limit, 2});
  for (int i = 0; i < 10; ++i) log.write("line " + std::to_string(i) + "...");

  EXPECT_EQ(messagesIn(base / "zovra.log"), (std::vector<std::string>{"line 9..."}));
  EXPECT_EQ(messagesIn(base / "zovra.log.1"), (std::vector<std::string>{"line 6...", "line 7...", "line 8..."}));
  EXPECT_EQ(messagesIn(base / "zovra.log.2"), (std::vector<std::string>{"line 3...", "line 4...", "line 5..."}));
  EXPECT_FALSE(fs::exists(base / "zovra.log.3"));
  for (const char* name : {"zovra.log", "zovra.log.1", "zovra.log.2"}) EXPECT_LE(fs::file_size(base / name), limit);

  // A line longer than the limit still gets written, alone in its file.
  log.write(std::string(300, 'x'));
  EXPECT_EQ(messagesIn(base / "zovra.log").size(), 1u);
  EXPECT_EQ(messagesIn(base / "zovra.log.1"), (std::vector<std::string>{"line 9..."}));
}

TEST(RotatingLogFile, AFolderThatCannotBeWrittenLosesTheLinesButNothingElse) {
  QTemporaryDir folder;
  const fs::path blocked = fs::path(folder.path().toStdString()) / "a-file";
  std::ofstream(blocked) << "in the way";
  // The logs folder would sit under a regular file, so it cannot be made; the write drops the line
  // without throwing.
  RotatingLogFile log({blocked / "logs"});
  EXPECT_NO_THROW(log.write("dropped"));
  EXPECT_FALSE(fs::exists(blocked / "logs"));
}

TEST(RotatingLogFile, AFolderThatCannotBeMadeTurnsTheLogOffWithOneWarningUntilItCanBe) {
  QTemporaryDir home;
  const fs::path data = fs::path(home.path().toStdString()) / "com.zovra";
  std::ofstream(data) << "a file where the data folder belongs";
  const fs::path folder = data / "logs";
  const std::string off = "The log file is off: the folder " + folder.string() +
                          " cannot be made: Not a directory. Zovra goes on without it and tries again with each line.";
  const std::string on = "The log file is on again: " + (folder / "zovra.log").string();

  test_support::ConsoleCapture console;
  StandardErrorCapture errors;
  SinkRegistration attached = attachRotatingLogFile({folder});
  // The warning comes as soon as the log is attached, before any line is printed.
  EXPECT_EQ(errors.lines(), std::vector<std::string>{off}) << "said as the log is attached";
  printLine("Fetched 3 patients");
  printLine("Recording started");
  EXPECT_EQ(errors.lines(), std::vector<std::string>{off}) << "said once";

  // Removing the blocking file lets the next line make the folder. That line is written first,
  // then the notice that the log is on again, both to standard error and into the file.
  fs::remove(data);
  printLine("Recording stopped");
  EXPECT_EQ(errors.lines(), (std::vector<std::string>{off, on}));
  // The two lines printed while the log was off are not in the file.
  EXPECT_EQ(messagesIn(folder / "zovra.log"), (std::vector<std::string>{"Recording stopped", on}));
  EXPECT_EQ(console.lines(),
            (std::vector<std::string>{off, "Fetched 3 patients", "Recording started", "Recording stopped", on}))
      << "the warnings reach the console's other outlets too";
}

TEST(RotatingLogFile, AFullDiskTurnsTheLogOffWithOneWarning) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  QTemporaryDir folder;
  const fs::path base = folder.path().toStdString();
  // Every write to it fails as on a full disk.
  fs::create_symlink("/dev/full", base / "zovra.log");
  // Recorded so the check below can show that the log changes nothing on the device its name links
  // to, though it sets permissions on a file it makes itself.
  const auto devicePermissions = fs::status("/dev/full").permissions();

  StandardErrorCapture errors;
  RotatingLogFile log({base});
  for (int i = 0; i < 5; ++i) log.write("line " + std::to_string(i));
  // Five failed writes give a single warning.
  EXPECT_EQ(errors.lines(), std::vector<std::string>{"The log file is off: " + (base / "zovra.log").string() +
                                                     " cannot be written: No space left on device. Zovra goes on "
                                                     "without it and tries again with each line."});
  EXPECT_EQ(fs::status("/dev/full").permissions(), devicePermissions) << "what the log's name links to is not ours";
}

}  // namespace
}  // namespace zovra::console
