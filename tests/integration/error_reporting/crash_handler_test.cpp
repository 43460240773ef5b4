/*
 * Integration tests of the native crash handler. A helper program is run so that it really
 * crashes, and the next ErrorReporter started on the same crash folder sends the files it left to
 * the test's ingest service. One test crashes by a segmentation fault and by an abort on a worker
 * thread, then checks each file and its event. The other keeps the service failing and checks that
 * the file survives until a later start succeeds.
 */
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>

#include "async/blocking_wait.h"
#include "error_reporting/crash_report.h"
#include "integration/error_reporting/ingest_fixture.h"

// The native crash handler in a process that really crashes, and the next start that reports
// what it left.
namespace zovra::error_reporting {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::string contentOf(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs the crashing program; the crash files it left.
std::vector<fs::path> crash(const QString& folder, const QString& how) {
  // Output is forwarded so that the crashing program's messages appear in the test log.
  QProcess program;
  program.setProcessChannelMode(QProcess::ForwardedChannels);
  program.start(ZOVRA_CRASHING_PROGRAM, {folder, how});
  // Allows twenty seconds; a normal exit fails the test and prints the exit code.
  EXPECT_TRUE(program.waitForFinished(20000));
  EXPECT_EQ(program.exitStatus(), QProcess::CrashExit) << "exit code " << program.exitCode();
  return pendingCrashFiles(folder.toStdString());
}

class CrashHandlerTest : public IngestTest {
 protected:
  void SetUp() override {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "AddressSanitizer takes the fatal signals for itself";
#endif
  }

  // Copies the fixture's options and points them at this test's temporary folder, so the reporter
  // looks there for crash files.
  ErrorReportingOptions optionsWithCrashFolder() const {
    ErrorReportingOptions settings = options();
    settings.crashFolder = folder.path().toStdString();
    return settings;
  }

  QTemporaryDir folder;
};

TEST_F(CrashHandlerTest, AFatalSignalLeavesItsStackInAFileThatTheNextStartSendsAndRemoves) {
  struct Row {
    QString how;
    int signal;
    QString name;
  };
  const std::vector<Row> rows{{"segv", SIGSEGV, "SIGSEGV"}, {"abort-in-thread", SIGABRT, "SIGABRT"}};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    SCOPED_TRACE(row.how.toStdString());
    const std::vector<fs::path> files = crash(folder.path(), row.how);
    // Exactly one file each round, because the previous round's file was sent and removed before
    // this crash.
    ASSERT_EQ(files.size(), 1u);
    const std::string written = contentOf(files[0]);
    EXPECT_NE(written.find("signal " + std::to_string(row.signal) + " " + row.name.toStdString() + "\n"),
              std::string::npos)
        << written;
    // Only the owner may read or write the file.
    EXPECT_EQ(fs::status(files[0]).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    auto reporter = ErrorReporter::start(optionsWithCrashFolder());
    // received counts across rounds, so round i waits for envelope number i + 1 and reads envelope
    // i.
    ASSERT_TRUE(received(i + 1));
    const QJsonObject event = ingest.envelopes()[i].event();
    EXPECT_EQ(event["level"].toString(), "fatal");
    EXPECT_EQ(event["release"].toString(), "zovra@crash-test") << "the release that crashed";
    const QJsonObject exception = event["exception"].toObject()["values"].toArray()[0].toObject();
    EXPECT_EQ(exception["type"].toString(), row.name);
    EXPECT_EQ(exception["mechanism"].toObject()["type"].toString(), "signalHandler");
    bool crashSiteFound = false;
    for (const auto& value : exception["stacktrace"].toObject()["frames"].toArray()) {
      const QJsonObject frame = value.toObject();
      if (frame["function"].toString() == "crashInFixtureFunction" &&
          frame["package"].toString().endsWith("/crashing_program")) {
        crashSiteFound = true;
      }
    }
    // An abort on a worker thread has that thread's stack, which the fixture's function is not on.
    if (row.signal == SIGSEGV) {
      EXPECT_TRUE(crashSiteFound) << written;
    }
    // Flushing waits for sending to finish, after which the file must be gone.
    async::blockingWait(reporter->flush(10s));
    EXPECT_TRUE(pendingCrashFiles(folder.path().toStdString()).empty()) << "removed once sent";
  }
}

TEST_F(CrashHandlerTest, ACrashFileStaysUntilTheServiceHasTakenIt) {
  ASSERT_EQ(crash(folder.path(), "segv").size(), 1u);
  // While the service answers 503, the reporter tries, fails and must keep the file.
  ingest.answerWith(503);
  {
    // This reporter is destroyed at the end of its block, before the second one starts.
    auto reporter = ErrorReporter::start(optionsWithCrashFolder());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ingest.rawRequests().empty(); }, 10000));
    async::blockingWait(reporter->flush(10s));
  }
  EXPECT_EQ(pendingCrashFiles(folder.path().toStdString()).size(), 1u);

  // Once the service accepts, a new start sends the same crash and removes the file.
  ingest.answerWith(200);
  auto reporter = ErrorReporter::start(optionsWithCrashFolder());
  ASSERT_TRUE(received(1));
  async::blockingWait(reporter->flush(10s));
  EXPECT_TRUE(pendingCrashFiles(folder.path().toStdString()).empty());
}

}  // namespace
}  // namespace zovra::error_reporting
