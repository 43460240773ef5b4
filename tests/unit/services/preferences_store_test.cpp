/*
 * Exercises PreferencesStore against damaged files, blocked folders and failing writes. Each case
 * checks the store's state, the file system and the console line the store prints. Helpers write
 * and read raw bytes. The fixture gives each test its own temporary folder, the settings path
 * inside it and a console capture. Each table row damages or blocks the path, opens a store,
 * writes through it, then inspects what was set aside and what a following store reads.
 */
#include <functional>
#include <random>
#include <string>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/services/preferences_store.h"
#include "async/blocking_wait.h"
#include "support/console_capture.h"
#include "support/file_permissions_enforced.h"

// The device settings file as it can be found on a physician's computer: damaged, unreadable,
// replaced by a folder. What it held is never written over, and the store still works.
namespace zovra::app {
namespace {

QByteArray randomBytes(int count) {
  // A fixed seed yields the same bytes on every run, so a failure can be repeated; only the low
  // byte of each draw is kept.
  std::mt19937 generator(34);
  QByteArray bytes(count, '\0');
  for (char& byte : bytes) byte = static_cast<char>(generator() & 0xff);
  return bytes;
}

void writeFile(const QString& path, const QByteArray& content) {
  QFile file(path);
  // An ASSERT in a void helper returns only from the helper, and the calling test carries on.
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(content);
}

QByteArray contentOf(const QString& path) {
  QFile file(path);
  // An unreadable file yields a marker that cannot equal any expected content, so the comparison
  // fails visibly instead of matching an empty array.
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

class PreferencesStoreTest : public ::testing::Test {
 protected:
  // The names beside the settings file that hold an unreadable one.
  QStringList setAside() const {
    // System is added to AllEntries so that special files are listed as well.
    return QDir(folder.path()).entryList({"preferences.ini.unreadable-*"}, QDir::AllEntries | QDir::System);
  }

  QTemporaryDir folder;
  const QString path = folder.filePath("preferences.ini");
  test_support::ConsoleCapture console;
};

TEST_F(PreferencesStoreTest, AnUnreadableFileIsKeptAsideAndTheStoreStartsFromTheDefaults) {
  struct Row {
    const char* name;
    std::function<void(const QString& path)> damage;
    std::string reason;
    // What the kept file or folder must still hold.
    QByteArray kept;
  };
  const QByteArray random = randomBytes(4096);
  const std::vector<Row> rows{
      {"random bytes", [&](const QString& at) { writeFile(at, random); }, "it is not in the form of a settings file",
       random},
      {"a line that is no setting", [](const QString& at) { writeFile(at, "[General\nnumpad\x01\x02\n"); },
       "it is not in the form of a settings file", "[General\nnumpad\x01\x02\n"},
      {"a folder in its place",
       [](const QString& at) {
         QDir().mkpath(at);
         writeFile(at + "/note.txt", "kept");
       },
       "a folder stands where the file belongs", "kept"},
      {"unreadable",
       [](const QString& at) {
         writeFile(at, "[General]\nnumpadEnabled=true\n");
         // Owner write-only permission leaves the file in place but unopenable for reading.
         QFile::setPermissions(at, QFileDevice::WriteOwner);
       },
       "it cannot be opened: Permission denied", "[General]\nnumpadEnabled=true\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row starts in an emptied folder, so only the entry this row set aside can match the
    // pattern.
    QDir(folder.path()).removeRecursively();
    QDir().mkpath(folder.path());
    row.damage(path);
    std::string line;
    {
      test_support::FilePermissionsEnforced asAUser;
      PreferencesStore store(path);
      // wasReset tells that the file could not be read and the defaults are in use.
      EXPECT_TRUE(store.wasReset());
      EXPECT_EQ(store.readBool("numpadEnabled"), std::nullopt) << "the defaults";
      // Later writes go to a fresh file.
      EXPECT_NO_THROW(async::blockingWait(store.writeBool("numpadEnabled", true)));
    }
    // The store is closed by now, and exactly one entry must have been set aside beside the path.
    const QStringList aside = setAside();
    ASSERT_EQ(aside.size(), 1) << aside.join(", ").toStdString();
    const QString keptAt = folder.filePath(aside.front());
    // Owner read and write are restored so the kept copy can be read back, even where the row made
    // it write-only.
    QFile::setPermissions(keptAt, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // For the folder row the kept entry is a folder, so its note.txt is compared instead.
    EXPECT_EQ(contentOf(QFileInfo(keptAt).isDir() ? keptAt + "/note.txt" : keptAt), row.kept) << "never written over";
    ASSERT_FALSE(console.lines().empty());
    EXPECT_EQ(console.lines().back(), "The device settings could not be read from " + path.toStdString() + " (" +
                                          row.reason + ") and were reset to the defaults; the unreadable file was kept as " +
                                          keptAt.toStdString());

    // The file written by the first store is a normal settings file, so this open is no reset and
    // reads true.
    const PreferencesStore next(path);
    EXPECT_FALSE(next.wasReset());
    EXPECT_EQ(next.readBool("numpadEnabled"), true) << "the fresh file is read by the next run";
  }
}

TEST_F(PreferencesStoreTest, AnUnreadableFileThatCannotBeKeptAsideIsNeverWrittenOver) {
  const QByteArray random = randomBytes(512);
  writeFile(path, random);
  // Without write permission on the folder the unreadable file cannot be renamed aside, so the
  // store must not write over it.
  QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  {
    test_support::FilePermissionsEnforced asAUser;
    PreferencesStore store(path);
    EXPECT_TRUE(store.wasReset());
    try {
      // The write fails, and its message begins with the reason the rename failed.
      async::blockingWait(store.writeDouble("silenceThreshold", -41.5));
      ADD_FAILURE() << "a write over the unreadable file was said to succeed";
    } catch (const PreferencesStoreError& error) {
      EXPECT_TRUE(std::string(error.what()).starts_with("they are held for this run only: the unreadable file " +
                                                        path.toStdString() + " could not be renamed to "))
          << error.what();
    }
    // Even then the value is kept in memory for the rest of the run.
    EXPECT_EQ(store.readDouble("silenceThreshold"), -41.5) << "held for the run";
  }
  // Write permission is given back, and the original bytes must be unchanged with nothing set
  // aside.
  QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  EXPECT_EQ(contentOf(path), random);
  EXPECT_TRUE(setAside().isEmpty());
  ASSERT_FALSE(console.lines().empty());
  EXPECT_NE(console.lines().back().find("were reset to the defaults; they are held for this run only"),
            std::string::npos)
      << console.lines().back();
}

TEST_F(PreferencesStoreTest, AFailedWriteSaysWhyInTheSystemsOwnWords) {
  struct Row {
    const char* name;
    std::function<void()> block;
    std::function<void()> unblock;
    std::string reason;
  };
  const QString folderPath = folder.path();
  const std::vector<Row> rows{
      {"a folder that takes no files",
       [&] { QFile::setPermissions(folderPath, QFileDevice::ReadOwner | QFileDevice::ExeOwner); },
       [&] {
         QFile::setPermissions(folderPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
       },
       "the folder takes no new files (Permission denied)"},
      {"a folder put in the file's place",
       [&] {
         QFile::remove(path);
         QDir().mkpath(path);
       },
       [&] { QDir(path).removeRecursively(); }, "a folder stands where the file belongs"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The store is opened before the block, so it starts from a readable state and only the write
    // meets the obstacle.
    PreferencesStore store(path);
    row.block();
    {
      test_support::FilePermissionsEnforced asAUser;
      try {
        async::blockingWait(store.writeBool("numpadEnabled", true));
        ADD_FAILURE() << "the write was said to succeed";
      } catch (const PreferencesStoreError& error) {
        // The reason is the one the system gives for each obstacle, in the form shown in the row.
        EXPECT_EQ(std::string(error.what()), "the file " + path.toStdString() + " could not be written: " + row.reason);
      }
    }
    // After the obstacle is lifted the value is still read back, because the store held it in
    // memory.
    row.unblock();
    EXPECT_EQ(store.readBool("numpadEnabled"), true) << "held for the run";
  }

  // A path whose folder does not exist and cannot be created gives its own reason.
  PreferencesStore nowhere("/proc/zovra/preferences.ini");
  try {
    async::blockingWait(nowhere.writeBool("numpadEnabled", true));
    ADD_FAILURE() << "a write under /proc was said to succeed";
  } catch (const PreferencesStoreError& error) {
    EXPECT_EQ(std::string(error.what()), "the file /proc/zovra/preferences.ini could not be written: the folder "
                                         "/proc/zovra does not exist and cannot be made");
  }
}

}  // namespace
}  // namespace zovra::app
