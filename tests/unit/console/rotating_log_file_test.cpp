#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "console/console.h"
#include "console/rotating_log_file.h"

namespace zovra::console {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> messagesIn(const fs::path& file) {
  std::vector<std::string> messages;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    // "2026-12-14T09:30:00.123 message"
    EXPECT_GT(line.size(), 24u);
    EXPECT_EQ(line[10], 'T') << line;
    messages.push_back(line.substr(24));
  }
  return messages;
}

TEST(RotatingLogFile, KeepsTheConsoleLinesButNotTheTerminalOnlyOnes) {
  QTemporaryDir home;
  const fs::path folder = fs::path(home.path().toStdString()) / "com.zovra/zovra/logs";
  {
    SinkRegistration attached = attachRotatingLogFile({folder});
    printLine("Fetched 3 patients");
    printToTerminalOnly("a developer's dump");
    printLine("Recording started");
  }
  printLine("after the file was let go");
  const fs::path file = folder / "zovra.log";
  EXPECT_EQ(messagesIn(file), (std::vector<std::string>{"Fetched 3 patients", "Recording started"}));
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

  // A later run adds to the same file.
  RotatingLogFile again({folder});
  again.write("next run");
  EXPECT_EQ(messagesIn(file).back(), "next run");
}

TEST(RotatingLogFile, StartsAFreshFileAtItsSizeAndKeepsOnlyTheNewestOlderOnes) {
  QTemporaryDir folder;
  const fs::path base = folder.path().toStdString();
  // Each entry is 24 characters of time, the message and a line feed: 34 bytes here, three to a file.
  RotatingLogFile log({base, "zovra.log", 110, 2});
  for (int i = 0; i < 10; ++i) log.write("line " + std::to_string(i) + "...");

  EXPECT_EQ(messagesIn(base / "zovra.log"), (std::vector<std::string>{"line 9..."}));
  EXPECT_EQ(messagesIn(base / "zovra.log.1"), (std::vector<std::string>{"line 6...", "line 7...", "line 8..."}));
  EXPECT_EQ(messagesIn(base / "zovra.log.2"), (std::vector<std::string>{"line 3...", "line 4...", "line 5..."}));
  EXPECT_FALSE(fs::exists(base / "zovra.log.3"));
  for (const char* name : {"zovra.log", "zovra.log.1", "zovra.log.2"}) EXPECT_LE(fs::file_size(base / name), 110u);

  // A line longer than the limit still gets written, alone in its file.
  log.write(std::string(300, 'x'));
  EXPECT_EQ(messagesIn(base / "zovra.log").size(), 1u);
  EXPECT_EQ(messagesIn(base / "zovra.log.1"), (std::vector<std::string>{"line 9..."}));
}

TEST(RotatingLogFile, AFolderThatCannotBeWrittenLosesTheLinesButNothingElse) {
  QTemporaryDir folder;
  const fs::path blocked = fs::path(folder.path().toStdString()) / "a-file";
  std::ofstream(blocked) << "in the way";
  RotatingLogFile log({blocked / "logs"});
  EXPECT_NO_THROW(log.write("dropped"));
  EXPECT_FALSE(fs::exists(blocked / "logs"));
}

}  // namespace
}  // namespace zovra::console
