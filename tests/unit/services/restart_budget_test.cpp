/*
 * Tests RestartBudget and RestartGate. RestartBudget counts recent restarts and passes them to the
 * next process through one environment variable. On each request, RestartGate decides to relaunch
 * now, relaunch after a 20 s spacing, wait until the consultation ends, or show the error screen.
 * The fixture runs the gate on a manual clock. The callbacks it passes in record each relaunch
 * environment, postponement and error screen. A relaunched process is simulated by building a new
 * budget from the environment the previous gate handed over, so the count carries across
 * processes.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/services/restart_budget.h"
#include "async/manual_scheduler.h"
#include "support/console_capture.h"

// At most three restarts within two minutes and eight within a day, counted across the
// restarts themselves and spaced out, and none while a consultation would be lost.
namespace zovra::app {
namespace {

using namespace std::chrono_literals;

// Turns the relaunch variables into a process environment, as the next process would see them.
QProcessEnvironment environmentWith(const plugins::RelaunchEnvironment& relaunch) {
  QProcessEnvironment environment;
  for (const auto& [name, value] : relaunch) environment.insert(QString::fromStdString(name), QString::fromStdString(value));
  return environment;
}

TEST(RestartBudget, CountsTheRestartsOfTheLastTwoMinutesAcrossRelaunches) {
  const QDateTime start(QDate(2026, 12, 14), QTime(9, 0));
  // Three processes in a row, each relaunched by the one before through the environment.
  RestartBudget budget = RestartBudget::fromEnvironment(QProcessEnvironment());
  QDateTime now = start;
  // Each pass allows a restart and then rebuilds the budget from the environment it would hand on,
  // so the times pile up at start, start + 20 s and start + 40 s.
  for (int restart = 0; restart < RestartBudget::kMostRestarts; ++restart) {
    ASSERT_TRUE(budget.allowsRestartAt(now)) << restart;
    budget = RestartBudget::fromEnvironment(environmentWith(budget.relaunchEnvironmentAt(now)));
    now = now.addSecs(20);
  }
  // now is start + 60 s, and three restarts lie within two minutes, so a fourth is refused.
  EXPECT_FALSE(budget.allowsRestartAt(now)) << "a fourth within two minutes";
  // The window reaches 120 s back from the check: 1 ms before start + 120 s the first restart
  // still counts, and at exactly start + 120 s it has left.
  EXPECT_FALSE(budget.allowsRestartAt(start.addMSecs(2 * 60 * 1000 - 1)));
  EXPECT_TRUE(budget.allowsRestartAt(start.addSecs(120))) << "the first has left the window";
  EXPECT_EQ(budget.limitReachedAt(now), "3 restarts within the last 2 minutes");
  // What is handed on forgets what has left the day.
  const QDateTime nextDay = start.addSecs(24 * 60 * 60 + 30);
  EXPECT_EQ(budget.relaunchEnvironmentAt(nextDay).at(RestartBudget::kEnvironmentVariable),
            std::to_string(start.addSecs(40).toMSecsSinceEpoch()) + "," + std::to_string(nextDay.toMSecsSinceEpoch()));

  struct Row {
    QString value;
    bool allows;
  };
  const QString recent = QString::number(start.addSecs(-10).toMSecsSinceEpoch());
  const QString later = QString::number(start.addSecs(600).toMSecsSinceEpoch());
  // Empty entries and blanks around times are skipped. A single unreadable time makes the whole
  // value count as no restarts, and times later than now are ignored.
  const std::vector<Row> rows{
      {"", true},
      {recent + "," + recent + "," + recent, false},
      {recent + ",," + recent + " , " + recent, false},
      {recent + ",soon," + recent + "," + recent, true},  // unreadable: counts as none
      {later + "," + later + "," + later,
       true},  // the clock was set back: those times say nothing
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value.toStdString());
    QProcessEnvironment environment;
    environment.insert(RestartBudget::kEnvironmentVariable, row.value);
    EXPECT_EQ(RestartBudget::fromEnvironment(environment).allowsRestartAt(start), row.allows);
  }
  // A fresh start hands on the variable set to empty, which counts as no restarts.
  EXPECT_EQ(RestartBudget::freshStartEnvironment(),
            (plugins::RelaunchEnvironment{{RestartBudget::kEnvironmentVariable, ""}}));
}

class RestartGateTest : public ::testing::Test {
 protected:
  // The gate reads consultation through the lambda on each check, so tests change the member to
  // simulate a recording starting or ending.
  RestartGate gate(RestartBudget budget = {}) {
    return RestartGate(std::move(budget), [this] { return consultation; },
                       {[this](plugins::RelaunchEnvironment environment) { relaunches.push_back(environment); },
                        [this] { ++postponed; }, [this](const std::string& limit) { errorScreens.push_back(limit); }});
  }

  std::shared_ptr<async::ManualScheduler> clock = std::make_shared<async::ManualScheduler>();
  async::ScopedScheduler scoped{clock};
  Consultation consultation = Consultation::none;
  std::vector<plugins::RelaunchEnvironment> relaunches;
  int postponed = 0;
  std::vector<std::string> errorScreens;
};

TEST_F(RestartGateTest, RestartsOnceAndHandsOnTheCount) {
  RestartGate restarts = gate();
  EXPECT_EQ(restarts.requestRestart(), RestartDecision::restartNow);
  // Both requests report restartNow, but only one relaunch is made.
  EXPECT_EQ(restarts.requestRestart(), RestartDecision::restartNow) << "an error while the restart is under way";
  ASSERT_EQ(relaunches.size(), 1u);
  // The handed-on value holds the time of this restart in milliseconds since the epoch.
  EXPECT_EQ(relaunches[0].at(RestartBudget::kEnvironmentVariable), std::to_string(clock->now().toMSecsSinceEpoch()));
}

TEST_F(RestartGateTest, ASpentBudgetShowsTheErrorScreenInsteadOfRestarting) {
  const QDateTime now = clock->now();
  // Restarts 100, 60 and 1 s ago all fall within two minutes, so the budget is spent.
  RestartGate restarts = gate(RestartBudget({now.addSecs(-100), now.addSecs(-60), now.addSecs(-1)}));
  test_support::ConsoleCapture console;
  EXPECT_EQ(restarts.requestRestart(), RestartDecision::tooManyRestarts);
  // Repeated requests show the error screen and print the reason only once.
  EXPECT_EQ(restarts.requestRestart(), RestartDecision::tooManyRestarts);
  EXPECT_TRUE(relaunches.empty());
  EXPECT_EQ(errorScreens, std::vector<std::string>{"3 restarts within the last 2 minutes"});
  EXPECT_EQ(console.lines(), (std::vector<std::string>{"Not restarting: 3 restarts within the last 2 minutes"}));
}

TEST_F(RestartGateTest, AConsultationInProgressHoldsTheRestartUntilItIsDone) {
  struct Row {
    std::string name;
    RestartBudget budget;
    RestartDecision afterwards;
  };
  const QDateTime now = clock->now();
  const std::vector<Row> rows{
      {"budget left", RestartBudget(), RestartDecision::restartNow},
      // The error screen would end the recording as surely as a restart.
      {"budget spent", RestartBudget(std::vector<QDateTime>(RestartBudget::kMostRestartsInLongWindow, now.addSecs(-600))),
       RestartDecision::tooManyRestarts},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    relaunches.clear();
    postponed = 0;
    errorScreens.clear();
    consultation = Consultation::recording;
    RestartGate restarts = gate(row.budget);
    test_support::ConsoleCapture console;
    EXPECT_EQ(restarts.requestRestart(), RestartDecision::afterConsultation);
    EXPECT_EQ(restarts.requestRestart(), RestartDecision::afterConsultation);
    // A change that leaves the recording running keeps the restart waiting.
    restarts.consultationChanged();
    EXPECT_TRUE(restarts.restartWaiting());
    EXPECT_EQ(postponed, 1) << "one snackbar, however many errors";
    EXPECT_EQ(console.lines(),
              (std::vector<std::string>{"Restart postponed: a recording runs or a task holds unsent audio"}));
    EXPECT_TRUE(relaunches.empty());
    EXPECT_TRUE(errorScreens.empty());

    // Even well past the unsent-audio hold, a running recording keeps holding the restart.
    clock->advance(RestartGate::kUnsentAudioHold + 30s);
    EXPECT_TRUE(relaunches.empty()) << "a recording holds the restart as long as it runs";
    consultation = Consultation::none;
    // Once nothing is in progress the held restart is carried out at once: a relaunch, or the
    // error screen when the budget is spent.
    restarts.consultationChanged();
    EXPECT_FALSE(restarts.restartWaiting());
    EXPECT_EQ(relaunches.size(), row.afterwards == RestartDecision::restartNow ? 1u : 0u);
    EXPECT_EQ(errorScreens.size(), row.afterwards == RestartDecision::tooManyRestarts ? 1u : 0u);
    // Requests after that give the same decision and never relaunch a second time.
    EXPECT_EQ(restarts.requestRestart(), row.afterwards);
    restarts.consultationChanged();
    EXPECT_LE(relaunches.size(), 1u);
  }
}

TEST_F(RestartGateTest, ARestartWaitsItsTurnAndARecordingBegunMeanwhileComesFirst) {
  const QDateTime now = clock->now();
  // Two earlier restarts, 1 h and 30 min ago, leave budget, but this restart is spaced out and
  // falls due 20 s later.
  RestartGate restarts = gate(RestartBudget({now.addSecs(-3600), now.addSecs(-1800)}));
  test_support::ConsoleCapture console;
  EXPECT_EQ(restarts.requestRestart(), RestartDecision::restartSoon);
  EXPECT_EQ(restarts.requestRestart(), RestartDecision::restartSoon) << "one wait, however many errors";
  EXPECT_EQ(console.lines(), std::vector<std::string>{"Restarting in 20 s: restarts after errors are spaced out"});
  clock->advance(19s);
  EXPECT_TRUE(relaunches.empty());
  consultation = Consultation::recording;
  // The 20 s wait ends while a recording runs, so the restart stays waiting instead of firing.
  clock->advance(1s);
  EXPECT_TRUE(relaunches.empty());
  EXPECT_TRUE(restarts.restartWaiting());
  consultation = Consultation::none;
  // When the recording ends the restart happens at once, and no timer is left behind.
  restarts.consultationChanged();
  ASSERT_EQ(relaunches.size(), 1u) << "the wait is not taken again";
  EXPECT_EQ(clock->pendingTimers(), 0u);
}

// Tasks that keep their audio (a failed one waits for a retry) hold the restart only for a
// while once the recording has stopped; a new recording starts that while afresh.
TEST_F(RestartGateTest, UnsentAudioHoldsTheRestartForALimitedTimeAfterTheRecording) {
  consultation = Consultation::unsentAudio;
  RestartGate restarts = gate();
  EXPECT_EQ(restarts.requestRestart(), RestartDecision::afterConsultation);
  // A restart held by unsent audio would fire at the end of the hold, and the recording begins 1
  // min before that.
  clock->advance(RestartGate::kUnsentAudioHold - 1min);
  consultation = Consultation::recording;
  restarts.consultationChanged();
  clock->advance(5min);
  consultation = Consultation::unsentAudio;
  // When the recording stops and only unsent audio remains, the hold starts again from this
  // change. kUnsentAudioHold minus 1 ms later nothing has happened, and 1 ms more brings the
  // restart.
  restarts.consultationChanged();
  clock->advance(RestartGate::kUnsentAudioHold - 1ms);
  EXPECT_TRUE(relaunches.empty());
  // Only the first request showed the postponement, however often the consultation changed.
  EXPECT_EQ(postponed, 1);
  test_support::ConsoleCapture console;
  clock->advance(1ms);
  EXPECT_EQ(relaunches.size(), 1u);
  EXPECT_FALSE(restarts.restartWaiting());
  EXPECT_TRUE(console.printed("Restarting although a task holds unsent audio: it held the restart for 10 minutes"));
}

// An error that comes back some time after every start: each process fails `errorAfter` after
// it started and asks for a restart, which starts the next process with the count handed down.
// However the error is timed, the restarts stay few and end at the error screen.
TEST_F(RestartGateTest, AnErrorAfterEveryStartRestartsABoundedNumberOfTimes) {
  struct Row {
    std::chrono::seconds errorAfter;
    std::chrono::seconds elapsed;
    int restarts;
    bool errorScreen;
  };
  // Each row gives the delay of the error after each start, how long the row runs, and the
  // expected restarts and error screen. Errors 1 s after start hit the two-minute limit after
  // three restarts. Slower ones end at the day limit of eight. Where they come too rarely, the
  // row's time runs out first.
  const std::vector<Row> rows{
      {1s, 10min, 3, true},    {1s, 24h, 3, true},     {40s, 10min, 6, false}, {40s, 1h, 8, true},
      {40s, 24h, 8, true},     {10min, 1h, 5, false},  {10min, 24h, 8, true},  {1h, 1h, 1, false},
      {1h, 10h, 8, true},     {1h, 24h, 8, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.errorAfter.count()) + " s after each start, " +
                 std::to_string(row.elapsed.count()) + " s");
    const QDateTime start = clock->now();
    // Time since the row began, read from the manual clock.
    const auto elapsed = [&] { return std::chrono::seconds(start.secsTo(clock->now())); };
    QProcessEnvironment handedDown;
    int restartCount = 0;
    errorScreens.clear();
    // A new process starts only while there is no error screen and its error would still come
    // within the row's time.
    while (errorScreens.empty() && elapsed() + row.errorAfter <= row.elapsed) {
      relaunches.clear();
      // Each process gets a gate built from what the previous one handed down; the first gets an
      // empty environment.
      RestartGate restarts = gate(RestartBudget::fromEnvironment(handedDown));
      clock->advance(row.errorAfter);
      restarts.requestRestart();
      while (relaunches.empty() && errorScreens.empty() && elapsed() < row.elapsed) clock->advance(1s);
      // No relaunch means the error screen was shown or time ran out, so this row's simulation
      // ends.
      if (relaunches.empty()) break;
      ++restartCount;
      handedDown = environmentWith(relaunches.front());
    }
    EXPECT_EQ(restartCount, row.restarts);
    EXPECT_EQ(!errorScreens.empty(), row.errorScreen);
    clock->advance(48h);  // the next row starts with nothing recent
  }
}

}  // namespace
}  // namespace zovra::app
