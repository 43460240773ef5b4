#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "error_reporting/breadcrumb_buffer.h"
#include "error_reporting/crash_report.h"
#include "error_reporting/dsn.h"
#include "error_reporting/envelope.h"
#include "error_reporting/error_reporter.h"
#include "error_reporting/stack_trace.h"
#include "support/console_capture.h"

// The service's formats as the client writes and reads them, without a network.
namespace zovra::error_reporting {
namespace {

TEST(Dsn, ReadsTheServiceAddressesAndRefusesUnusableOnesWithoutQuotingThem) {
  const Dsn hosted = parseDsn("https://0123abcd@o42.ingest.example.io/4501");
  EXPECT_EQ(hosted.envelopeUrl().toString(), "https://o42.ingest.example.io/api/4501/envelope/");
  EXPECT_EQ(hosted.publicKey, "0123abcd");
  EXPECT_EQ(hosted.toString(), "https://0123abcd@o42.ingest.example.io/4501");

  const Dsn relayed = parseDsn("  https://key@reports.example.org:8443/relay/sub/17/\n");
  EXPECT_EQ(relayed.envelopeUrl().toString(), "https://reports.example.org:8443/relay/sub/api/17/envelope/");

  const Dsn withSecret = parseDsn("https://key:topsecret@host.example/9");
  EXPECT_EQ(withSecret.publicKey, "key");
  EXPECT_EQ(withSecret.toString().indexOf("topsecret"), -1) << "the secret is dropped on reading";
  EXPECT_EQ(parseDsn("http://key@127.0.0.1:9000/3").envelopeUrl().toString(), "http://127.0.0.1:9000/api/3/envelope/");

  struct Row {
    std::string dsn;
    std::string reason;
  };
  const std::vector<Row> refused{
      {"not-a-dsn", "not an HTTPS address"},
      {"http://pk7f@reports.example.org/3", "not an HTTPS address"},
      {"ftp://pk7f@reports.example.org/3", "not an HTTPS address"},
      {"https://reports.example.org/3", "no public key"},
      {"https://pk7f@reports.example.org", "no project id"},
      {"https://pk7f@reports.example.org/", "no project id"},
      {"https://pk7f@/3", "no host"},
      {"https://pk 7f@reports.example.org/3", "not a valid address"},
  };
  for (const Row& row : refused) {
    SCOPED_TRACE(row.dsn);
    try {
      parseDsn(row.dsn);
      ADD_FAILURE() << "accepted";
    } catch (const DsnError& error) {
      const std::string message = error.what();
      EXPECT_NE(message.find(row.reason), std::string::npos) << message;
      EXPECT_EQ(message.find("pk7f"), std::string::npos) << message;
      EXPECT_EQ(message.find("example"), std::string::npos) << message;
    }
  }
}

TEST(Envelope, HoldsOneEventItemWhoseLengthCountsItsBytes) {
  const Dsn dsn = parseDsn("https://pub:secret@reports.example.org/12");
  Event event;
  event.eventId = newEventId();
  event.timestamp = QDateTime(QDate(2026, 12, 14), QTime(9, 30), Qt::UTC);
  event.level = Level::fatal;
  event.errorText = event.exceptionValue = "Straße nicht gefunden";  // two-byte characters
  event.exceptionType = "std::runtime_error";
  event.mechanism = "viewError";
  event.handled = false;
  event.frames = {{0x1000, "/opt/zovra/zovra", "main"}, {0x2000, "/opt/zovra/data/app.so", "zovra::app::run()"}};
  event.breadcrumbs = {{event.timestamp, "debug", "console", "Fetched 3 patients", Level::info, {}}};
  event.release = "zovra@0.3.7+0";
  event.environment = "production";
  event.attachUserAddress = true;

  const QByteArray envelope = eventEnvelope(dsn, event, event.timestamp.addSecs(1));
  ASSERT_TRUE(envelope.endsWith('\n'));
  const QList<QByteArray> lines = envelope.chopped(1).split('\n');
  ASSERT_EQ(lines.size(), 3);
  const QJsonObject header = QJsonDocument::fromJson(lines[0]).object();
  EXPECT_EQ(header["event_id"].toString().size(), 32);
  EXPECT_EQ(header["event_id"].toString().toStdString(), event.eventId);
  EXPECT_EQ(header["dsn"].toString(), "https://pub@reports.example.org/12");
  EXPECT_EQ(header["sent_at"].toString(), "2026-12-14T09:30:01.000Z");
  const QJsonObject item = QJsonDocument::fromJson(lines[1]).object();
  EXPECT_EQ(item["type"].toString(), "event");
  EXPECT_EQ(item["length"].toInteger(), lines[2].size());

  const QJsonObject payload = QJsonDocument::fromJson(lines[2]).object();
  EXPECT_EQ(payload["level"].toString(), "fatal");
  EXPECT_EQ(payload["platform"].toString(), "native");
  EXPECT_EQ(payload["release"].toString(), "zovra@0.3.7+0");
  EXPECT_EQ(payload["timestamp"].toString(), "2026-12-14T09:30:00.000Z");
  EXPECT_EQ(payload["user"].toObject()["ip_address"].toString(), "{{auto}}");
  const QJsonObject exception = payload["exception"].toObject()["values"].toArray()[0].toObject();
  EXPECT_EQ(exception["type"].toString(), "std::runtime_error");
  EXPECT_EQ(exception["value"].toString(), "Straße nicht gefunden");
  EXPECT_EQ(exception["mechanism"].toObject()["type"].toString(), "viewError");
  EXPECT_FALSE(exception["mechanism"].toObject()["handled"].toBool(true));
  const QJsonArray frames = exception["stacktrace"].toObject()["frames"].toArray();
  ASSERT_EQ(frames.size(), 2);
  EXPECT_EQ(frames[1].toObject()["package"].toString(), "/opt/zovra/data/app.so");
  EXPECT_EQ(frames[1].toObject()["function"].toString(), "zovra::app::run()");
  EXPECT_EQ(frames[1].toObject()["instruction_addr"].toString(), "0x2000");
  const QJsonObject breadcrumb = payload["breadcrumbs"].toObject()["values"].toArray()[0].toObject();
  EXPECT_EQ(breadcrumb["category"].toString(), "console");
  EXPECT_EQ(breadcrumb["message"].toString(), "Fetched 3 patients");

  event.attachUserAddress = false;
  event.modulePathsInFrames = false;
  const QJsonObject plain = event.toJson();
  EXPECT_FALSE(plain.contains("user"));
  EXPECT_FALSE(plain["exception"].toObject()["values"].toArray()[0].toObject()["stacktrace"].toObject()["frames"]
                   .toArray()[0].toObject().contains("package"));

  EXPECT_EQ(authenticationHeader(dsn), "Sentry sentry_version=7, sentry_client=zovra-sentry-client/1.0.0, sentry_key=pub");
}

TEST(BeforeSend, PrintsTheBannerTheErrorAndTheRuleAndPassesTheEventOn) {
  test_support::ConsoleCapture console;
  Event event;
  event.eventId = "0123456789abcdef0123456789abcdef";
  event.errorText = "This is a test error for Sentry";
  const std::optional<Event> passed = printCapturedError(event);
  ASSERT_TRUE(passed);
  EXPECT_EQ(passed->eventId, event.eventId);
  EXPECT_EQ(console.lines(), (std::vector<std::string>{"--- SENTRY CAPTURED ERROR ---",
                                                       "Error: This is a test error for Sentry",
                                                       "-----------------------------"}));
}

TEST(StackTrace, ReadsTheLinesTheCrashHandlerWrites) {
  struct Row {
    std::string line;
    std::optional<StackFrame> frame;
  };
  const std::vector<Row> rows{
      {"/opt/zovra/zovra(main+0x2a)[0x55d0c0a1b2c3]", StackFrame{0x55d0c0a1b2c3, "/opt/zovra/zovra", "main"}},
      {"/opt/zovra/data/app.so(_ZN5zovra3app3runEv+0x10) [0x7f0000001000]",
       StackFrame{0x7f0000001000, "/opt/zovra/data/app.so", "zovra::app::run()"}},
      {"/lib/x86_64-linux-gnu/libc.so.6(+0x3bfd0)[0x7f3a1c23bfd0]",
       StackFrame{0x7f3a1c23bfd0, "/lib/x86_64-linux-gnu/libc.so.6", ""}},
      {"/tmp/a folder (copy)/zovra() [0x401000]", StackFrame{0x401000, "/tmp/a folder (copy)/zovra", ""}},
      {"[0x7ffd1234]", StackFrame{0x7ffd1234, "", ""}},
      {"stack", std::nullopt},
      {"", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    EXPECT_EQ(parseStackLine(row.line), row.frame);
  }
  const std::vector<StackFrame> here = currentStack(0);
  ASSERT_FALSE(here.empty());
  EXPECT_NE(here.back().module.find("error_report_format_test"), std::string::npos) << "innermost call last";
}

TEST(CrashReport, ReadsTheHandlersFileAndTurnsItIntoAFatalEvent) {
  QTemporaryDir folder;
  const std::filesystem::path path = folder.filePath("crash-41-1.txt").toStdString();
  std::ofstream(path) << "zovra crash report\nrelease zovra@0.3.6+0\ntime 1765700000\nsignal 11 SIGSEGV\nstack\n"
                         "/opt/zovra/data/app.so(_ZN5zovra3app3runEv+0x10) [0x7f0000001000]\n"
                         "/opt/zovra/zovra(main+0x2a) [0x55d0c0a1b2c3]\n";
  std::ofstream(folder.filePath("crash-42-2.txt").toStdString()) << "zovra crash report\nrelease x\n";  // cut off
  std::ofstream(folder.filePath("zovra.log").toStdString()) << "not a crash file\n";

  EXPECT_EQ(pendingCrashFiles(folder.path().toStdString()).size(), 2u);
  const std::optional<CrashReport> report = readCrashReport(path);
  ASSERT_TRUE(report);
  EXPECT_EQ(report->signal, 11);
  const Event event = crashEvent(*report);
  EXPECT_EQ(event.level, Level::fatal);
  EXPECT_EQ(event.exceptionType, "SIGSEGV");
  EXPECT_EQ(event.exceptionValue, "Segmentation fault");
  EXPECT_FALSE(event.handled);
  EXPECT_EQ(event.release, "zovra@0.3.6+0") << "the release that crashed, not the one reporting";
  EXPECT_EQ(event.timestamp, QDateTime::fromSecsSinceEpoch(1765700000, Qt::UTC));
  ASSERT_EQ(event.frames.size(), 2u);
  EXPECT_EQ(event.frames.front().function, "main") << "oldest call first";
  EXPECT_FALSE(readCrashReport(folder.filePath("crash-42-2.txt").toStdString()));
  EXPECT_FALSE(readCrashReport(folder.filePath("zovra.log").toStdString()));
}

TEST(BreadcrumbBuffer, KeepsTheLatestInOrderWhileThreadsAdd) {
  BreadcrumbBuffer buffer(100);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&buffer, t] {
      for (int i = 0; i < 500; ++i) buffer.add({{}, "debug", "console", std::to_string(t) + ":" + std::to_string(i), Level::info, {}});
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(buffer.snapshot().size(), 100u);
  buffer.add({{}, "debug", "console", "last", Level::info, {}});
  EXPECT_EQ(buffer.snapshot().back().message, "last");
}

}  // namespace
}  // namespace zovra::error_reporting
