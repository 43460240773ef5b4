/*
 * Drives the error-reporting client end to end against the fake ingestion endpoint set up by
 * IngestTest, and reads back each envelope the fake took. Each test starts a reporter from
 * options(), which holds the fake's DSN and a fixed release. It then triggers captures, waits with
 * received() until the expected number of envelopes has arrived, and reads the decoded event JSON
 * through exceptionOf and breadcrumbsOf. Some tests use the reporter object that
 * ErrorReporter::start returns; others use the process-wide startErrorReporting, captureException,
 * captureFatal and stopErrorReporting functions, and those tests stop reporting before they end.
 * The fixture's TearDown fails any test in which the fake recorded a protocol violation.
 */
#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPushButton>
#include <QVBoxLayout>

#include "async/blocking_wait.h"
#include "console/console.h"
#include "error_reporting/navigation_recorder.h"
#include "error_reporting/user_interaction_recorder.h"
#include "integration/error_reporting/ingest_fixture.h"
#include "support/console_capture.h"

// The client against a fake of the service's ingestion endpoint on 127.0.0.1, which checks
// every envelope as the service would.
namespace zovra::error_reporting {
namespace {

using namespace std::chrono_literals;

// Takes the first entry of the event's exception.values list, which holds the captured exception's
// type, value, mechanism and stack trace.
QJsonObject exceptionOf(const QJsonObject& event) {
  return event["exception"].toObject()["values"].toArray()[0].toObject();
}

// Keeps only breadcrumbs whose category matches exactly, in the order the event lists them, so
// callers can index them in recording order.
std::vector<QJsonObject> breadcrumbsOf(const QJsonObject& event, const QString& category) {
  std::vector<QJsonObject> found;
  for (const auto& value : event["breadcrumbs"].toObject()["values"].toArray()) {
    if (value.toObject()["category"].toString() == category) found.push_back(value.toObject());
  }
  return found;
}

// Counts only an exact match of the whole message, so a console line that merely contains the text
// does not count.
bool hasConsoleBreadcrumb(const QJsonObject& event, const QString& line) {
  for (const QJsonObject& breadcrumb : breadcrumbsOf(event, "console")) {
    if (breadcrumb["message"].toString() == line) return true;
  }
  return false;
}

using ErrorReporterTest = IngestTest;

TEST_F(ErrorReporterTest, ACapturedErrorArrivesWithItsStackAndTheConsoleLinesBeforeIt) {
  ErrorReportingOptions settings = options();
  // printCapturedError as the hook is expected to print the three banner lines checked below,
  // which shows it ran for this capture.
  settings.beforeSend = printCapturedError;
  auto reporter = ErrorReporter::start(settings);
  ASSERT_TRUE(reporter->enabled());
  // One line goes through the normal console path and one only to the terminal; the event must
  // carry the first as a breadcrumb and not the second.
  console::printLine("Fetched 3 patients");
  console::printToTerminalOnly("a developer's dump");

  // The capture starts only after the two lines above, so console.lines() holds just what the hook
  // printed.
  test_support::ConsoleCapture console;
  reporter->captureException(std::make_exception_ptr(std::logic_error("This is a test error for Sentry")));
  EXPECT_EQ(console.lines(), (std::vector<std::string>{"--- SENTRY CAPTURED ERROR ---",
                                                       "Error: This is a test error for Sentry",
                                                       "-----------------------------"}));
  // The hook's output is checked before waiting, so it must have printed during captureException
  // itself.
  ASSERT_TRUE(received(1));

  const auto& envelope = ingest.envelopes()[0];
  EXPECT_EQ(envelope.authentication.at("sentry_client"), "zovra-sentry-client/1.0.0");
  const QJsonObject event = envelope.event();
  EXPECT_EQ(event["level"].toString(), "error");
  EXPECT_EQ(event["release"].toString(), "zovra@0.3.7+0");
  EXPECT_EQ(event["user"].toObject()["ip_address"].toString(), "{{auto}}") << "default personal information";
  const QJsonObject exception = exceptionOf(event);
  EXPECT_EQ(exception["type"].toString(), "std::logic_error");
  EXPECT_EQ(exception["value"].toString(), "This is a test error for Sentry");
  EXPECT_TRUE(exception["mechanism"].toObject()["handled"].toBool());
  EXPECT_TRUE(hasConsoleBreadcrumb(event, "Fetched 3 patients"));
  EXPECT_FALSE(hasConsoleBreadcrumb(event, "a developer's dump")) << "terminal-only lines stay at the terminal";

  // The check passes if at least one frame's package ends with this test binary's name.
  bool thisTestInTheStack = false;
  for (const auto& frame : exception["stacktrace"].toObject()["frames"].toArray()) {
    if (frame.toObject()["package"].toString().endsWith("/error_reporter_test")) thisTestInTheStack = true;
  }
  EXPECT_TRUE(thisTestInTheStack) << "each frame names its module";
}

TEST_F(ErrorReporterTest, ErrorsThatReachTheLastResortHandlersArriveAsFatalEvents) {
  startErrorReporting(options());
  struct Row {
    LastResortHandler handler;
    QString mechanism;
  };
  // Each row pairs a last-resort handler with the mechanism type its fatal event must carry.
  const std::vector<Row> rows{{LastResortHandler::view, "viewError"},
                              {LastResortHandler::asynchronous, "unhandledAsyncError"}};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].mechanism.toStdString());
    captureFatal(std::make_exception_ptr(std::runtime_error("failed")), rows[i].handler);
    // received() counts every envelope so far, so row i waits for i + 1 of them.
    ASSERT_TRUE(received(i + 1));
    const QJsonObject event = ingest.envelopes()[i].event();
    EXPECT_EQ(event["level"].toString(), "fatal");
    EXPECT_EQ(exceptionOf(event)["mechanism"].toObject()["type"].toString(), rows[i].mechanism);
    // The default of true makes a missing handled flag fail the check, so it passes only when
    // handled is present and false.
    EXPECT_FALSE(exceptionOf(event)["mechanism"].toObject()["handled"].toBool(true));
  }
  stopErrorReporting();
  // After stopping, one more capture is made, a flush is awaited and 100 ms pass, so a late send
  // would have reached the fake before the count of 2 is checked.
  captureFatal(std::make_exception_ptr(std::runtime_error("after stop")), LastResortHandler::view);
  async::blockingWait(flush(1s));
  QTest::qWait(100);
  EXPECT_EQ(ingest.envelopes().size(), 2u) << "nothing is reported once the client is gone";
}

TEST_F(ErrorReporterTest, AnUnusableDsnTurnsReportingOffWithOneLineAndNothingElse) {
  struct Row {
    std::string dsn;
    std::vector<std::string> lines;
  };
  // An empty DSN turns reporting off without a word; the other two rows each print exactly one
  // reason line.
  const std::vector<Row> rows{
      {"", {}},
      {"http://pk9@reports.example.org/1", {"Error reporting is off: the DSN is not an HTTPS address"}},
      {"pk9 at nowhere", {"Error reporting is off: the DSN is not a valid address"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.dsn);
    test_support::ConsoleCapture console;
    ErrorReportingOptions settings = options();
    settings.dsn = row.dsn;
    settings.beforeSend = printCapturedError;
    auto reporter = ErrorReporter::start(settings);
    EXPECT_FALSE(reporter->enabled());
    // Both capture kinds and a flush are run on the disabled reporter; none of them may print or
    // send anything.
    reporter->captureException(std::make_exception_ptr(std::runtime_error("lost")));
    reporter->captureFatal(std::make_exception_ptr(std::runtime_error("lost")), LastResortHandler::view);
    async::blockingWait(reporter->flush(1s));
    // The hook would have printed banner lines, so an exact match with the row's lines shows it
    // never ran.
    EXPECT_EQ(console.lines(), row.lines) << "the hook does not run either";
  }
  QTest::qWait(100);
  // One check after all three rows and a short wait covers any request that arrived late.
  EXPECT_TRUE(ingest.rawRequests().empty());
}

TEST_F(ErrorReporterTest, ASecretKeyInTheDsnNeverLeavesTheClient) {
  ErrorReportingOptions settings = options();
  settings.dsn = ingest.dsnWithSecret("s3cr3t-value");
  auto reporter = ErrorReporter::start(settings);
  reporter->captureException(std::make_exception_ptr(std::runtime_error("failed")));
  ASSERT_TRUE(received(1));
  // Every raw request the fake took is searched for the secret's bytes.
  for (const QByteArray& request : ingest.rawRequests()) EXPECT_EQ(request.indexOf("s3cr3t-value"), -1);
}

TEST_F(ErrorReporterTest, TheBeforeSendHookDropsChangesOrFailsWithoutLosingTheRest) {
  int seen = 0;
  ErrorReportingOptions settings = options();
  // The hook counts its calls, drops "drop me", throws for "hook fails" and rewrites the exception
  // value of anything else.
  settings.beforeSend = [&seen](Event event) -> std::optional<Event> {
    ++seen;
    if (event.errorText == "drop me") return std::nullopt;
    if (event.errorText == "hook fails") throw std::runtime_error("hook failed");
    event.exceptionValue = "changed";
    return event;
  };
  auto reporter = ErrorReporter::start(settings);
  reporter->captureException(std::make_exception_ptr(std::runtime_error("drop me")));
  reporter->captureException(std::make_exception_ptr(std::runtime_error("hook fails")));
  reporter->captureException(std::make_exception_ptr(std::runtime_error("change me")));
  ASSERT_TRUE(received(2));
  // Flushing after two arrivals makes sure no third envelope is still on its way before the counts
  // are checked.
  async::blockingWait(reporter->flush(5s));
  EXPECT_EQ(seen, 3);
  ASSERT_EQ(ingest.envelopes().size(), 2u);
  // A throwing hook does not stop the send: that event arrives unchanged, first, and the dropped
  // one never arrives.
  EXPECT_EQ(exceptionOf(ingest.envelopes()[0].event())["value"].toString(), "hook fails") << "sent as it was";
  EXPECT_EQ(exceptionOf(ingest.envelopes()[1].event())["value"].toString(), "changed");
}

TEST_F(ErrorReporterTest, FlushWaitsForReportsOnTheirWayUpToItsLimit) {
  ingest.delayAnswers(400);
  auto reporter = ErrorReporter::start(options());
  reporter->captureFatal(std::make_exception_ptr(std::runtime_error("before a restart")), LastResortHandler::view);
  QElapsedTimer clock;
  clock.start();
  // With answers held back for 400 ms, a 50 ms flush must return on its limit, well under 350 ms.
  async::blockingWait(reporter->flush(50ms));
  EXPECT_LT(clock.elapsed(), 350) << "the limit ends the wait";
  // A 10 s flush instead returns when the delayed answer arrives: at least 350 ms after the start,
  // far below its limit.
  async::blockingWait(reporter->flush(10s));
  EXPECT_GE(clock.elapsed(), 350) << "the answer ends the wait";
  EXPECT_LT(clock.elapsed(), 5000);
  clock.restart();
  // With nothing pending, the flush returns within 100 ms.
  async::blockingWait(reporter->flush(10s));
  EXPECT_LT(clock.elapsed(), 100) << "nothing on its way: at once";
}

TEST_F(ErrorReporterTest, NavigationAndClicksBecomeBreadcrumbsWithoutIdsOrTexts) {
  startErrorReporting(options());
  NavigationRecorder navigation;
  // Breadcrumbs must name routes by their pattern ("/:patientId", "settings"), never by a concrete
  // path such as "/pat-4711", which the payload search below looks for.
  const routing::RouteInfo list{1, "/:patientId", "/0", false};
  const routing::RouteInfo patient{2, "/:patientId", "/pat-4711", false};
  const routing::RouteInfo settingsDialog{3, "settings", "/pat-4711", true};
  navigation.didReplace(patient, list);
  navigation.didPush(settingsDialog, &patient);
  navigation.didPop(settingsDialog, &patient);

  auto content = std::make_unique<QWidget>();
  // The button's text holds a person's name and its object name an id; the click breadcrumb may
  // carry only the class and the object name.
  auto* button = new QPushButton("Doe, Jane", content.get());
  button->setObjectName("patientRow");
  auto* layout = new QVBoxLayout(content.get());
  layout->addWidget(button);
  UserInteractionRecorder recorder(std::move(content));
  recorder.show();
  QTest::mouseClick(button, Qt::LeftButton);

  captureException(std::make_exception_ptr(std::runtime_error("after a click")));
  ASSERT_TRUE(received(1));
  const QJsonObject event = ingest.envelopes()[0].event();
  const std::vector<QJsonObject> moves = breadcrumbsOf(event, "navigation");
  ASSERT_EQ(moves.size(), 3u);
  EXPECT_EQ(moves[0]["data"].toObject(),
            (QJsonObject{{"state", "didReplace"}, {"from", "/:patientId"}, {"to", "/:patientId"}}));
  EXPECT_EQ(moves[1]["data"].toObject(),
            (QJsonObject{{"state", "didPush"}, {"from", "/:patientId"}, {"to", "settings"}}));
  EXPECT_EQ(moves[2]["data"].toObject(),
            (QJsonObject{{"state", "didPop"}, {"from", "settings"}, {"to", "/:patientId"}}));
  const std::vector<QJsonObject> clicks = breadcrumbsOf(event, "ui.click");
  ASSERT_EQ(clicks.size(), 1u) << "one click, one breadcrumb";
  EXPECT_EQ(clicks[0]["data"].toObject(), (QJsonObject{{"view.class", "QPushButton"}, {"view.id", "patientRow"}}));
  // The whole serialized event is searched, so the name or the path showing up in any field fails
  // the test.
  const QByteArray payload = QJsonDocument(event).toJson();
  EXPECT_EQ(payload.indexOf("Jane"), -1);
  EXPECT_EQ(payload.indexOf("pat-4711"), -1);
  stopErrorReporting();
}

}  // namespace
}  // namespace zovra::error_reporting
