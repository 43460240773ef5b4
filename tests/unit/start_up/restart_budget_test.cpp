/*
 * Tests RestartBudget, which keeps the times of recent restarts in an environment variable that
 * each relaunched process reads back, and RestartGate, which combines a budget with a busy check
 * to restart now, hold the restart until the consultation ends, or show the error screen. The
 * fixture builds gates whose relaunch, postpone and error-screen actions only record that they
 * ran, and installs a manual clock as the scheduler so current times come from it.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/services/restart_budget.h"
#include "async/manual_scheduler.h"
#include "support/console_capture.h"

// At most three restarts within two minutes, counted across the restarts themselves, and none
// while a consultation would be lost.
namespace zovra::app {
namespace {

using namespace std::chrono_literals;

// Turns what a process hands on into the environment the relaunched process would read.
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
  // Each round checks that a restart is allowed, then builds the next process's budget from what
  // this one hands on, 20 s later; after kMostRestarts rounds, restarts at 0, 20 and 40 s are on
  // record, and at 60 s a fourth is refused.
  for (int restart = 0; restart < RestartBudget::kMostRestarts; ++restart) {
    ASSERT_TRUE(budget.allowsRestartAt(now)) << restart;
    budget = RestartBudget::fromEnvironment(environmentWith(budget.relaunchEnvironmentAt(now)));
    now = now.addSecs(20);
  }
  EXPECT_FALSE(budget.allowsRestartAt(now)) << "a fourth within two minutes";
  // A restart counts while it is less than two minutes old: 1 ms before 120 s the first still
  // counts, and at exactly 120 s it no longer does.
  EXPECT_FALSE(budget.allowsRestartAt(start.addMSecs(2 * 60 * 1000 - 1)));
  EXPECT_TRUE(budget.allowsRestartAt(start.addSecs(120))) << "the first has left the window";
  // What is handed on forgets what has left the window.
  EXPECT_EQ(budget.relaunchEnvironmentAt(start.addSecs(130)).at(RestartBudget::kEnvironmentVariable),
            std::to_string(start.addSecs(20).toMSecsSinceEpoch()) + "," +
                std::to_string(start.addSecs(40).toMSecsSinceEpoch()) + "," +
                std::to_string(start.addSecs(130).toMSecsSinceEpoch()));

  struct Row {
    QString value;
    bool allows;
  };
  const QString recent = QString::number(start.addSecs(-10).toMSecsSinceEpoch());
  const QString later = QString::number(start.addSecs(600).toMSecsSinceEpoch());
  // An empty value counts none; empty fields and spaces around commas are tolerated; one
  // unreadable field makes the whole value count as none even beside three valid times; times
  // later than now are ignored.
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
  // The fresh-start environment sets the variable to empty, so a process launched with it begins
  // with no restarts counted.
  EXPECT_EQ(RestartBudget::freshStartEnvironment(),
            (plugins::RelaunchEnvironment{{RestartBudget::kEnvironmentVariable, ""}}));
}

class RestartGateTest : public ::testing::Test {
 protected:
  // Builds a gate with the given budget, empty by default; busy is read through the callback at
  // each decision, and the three actions are, in order, relaunch, postpone and error screen.
  RestartGate gate(RestartBudget budget = {}) {
    return RestartGate(std::move(budget), [this] { return busy; },
                       {[this](plugins::RelaunchEnvironment environment) { relaunches.push_back(environment); },
                        [this] { ++postponed; }, [this] { ++errorScreens; }});
  }

  std::shared_ptr<async::ManualScheduler> clock = std::make_shared<async::ManualScheduler>();
  async::ScopedScheduler scoped{clock};
  bool busy = false;
  std::vector<plugins::RelaunchEnvironment> relaunches;
  int postponed = 0;
  int errorScreens = 0;
};

TEST_F(RestartGateTest, RestartsOnceAndHandsOnTheCount) {
  RestartGate restarts = gate();
  // A second request while the restart is under way still answers restartNow but does not relaunch
  // again, as the size check below shows.
  EXPECT_EQ(restarts.requestRestart(), RestartDecision::restartNow);
  EXPECT_EQ(restarts.requestRestart(), RestartDecision::restartNow) << "an error while the restart is under way";
  ASSERT_EQ(relaunches.size(), 1u);
  // The only restart on record is now, in epoch milliseconds.
  EXPECT_EQ(relaunches[0].at(RestartBudget::kEnvironmentVariable), std::to_string(clock->now().toMSecsSinceEpoch()));
}

TEST_F(RestartGateTest, ASpentBudgetShowsTheErrorScreenInsteadOfRestarting) {
  const QDateTime now = clock->now();
  // Three restarts within the last 100 s fill the budget.
  RestartGate restarts = gate(RestartBudget({now.addSecs(-100), now.addSecs(-60), now.addSecs(-1)}));
  test_support::ConsoleCapture console;
  EXPECT_EQ(restarts.requestRestart(), RestartDecision::tooManyRestarts);
  EXPECT_EQ(restarts.requestRestart(), RestartDecision::tooManyRestarts);
  EXPECT_TRUE(relaunches.empty());
  // Two refused requests show the error screen and print the reason only once.
  EXPECT_EQ(errorScreens, 1);
  EXPECT_EQ(console.lines(), (std::vector<std::string>{"Not restarting: 3 restarts within the last 2 minutes"}));
}

TEST_F(RestartGateTest, AConsultationInProgressHoldsTheRestartUntilItIsDone) {
  struct Row {
    std::string name;
    RestartBudget budget;
    // The decision expected once the consultation is over.
    RestartDecision afterwards;
  };
  const QDateTime now = clock->now();
  const std::vector<Row> rows{
      {"budget left", RestartBudget(), RestartDecision::restartNow},
      // The error screen would end the recording as surely as a restart.
      {"budget spent", RestartBudget({now, now, now}), RestartDecision::tooManyRestarts},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    relaunches.clear();
    postponed = errorScreens = 0;
    // Busy is set before the gate is built, so every request in the row finds the consultation
    // running.
    busy = true;
    RestartGate restarts = gate(row.budget);
    test_support::ConsoleCapture console;
    EXPECT_EQ(restarts.requestRestart(), RestartDecision::afterConsultation);
    EXPECT_EQ(restarts.requestRestart(), RestartDecision::afterConsultation);
    // A change while still busy keeps the restart waiting and does not postpone a second time.
    restarts.consultationChanged();
    EXPECT_TRUE(restarts.restartWaiting());
    EXPECT_EQ(postponed, 1) << "one snackbar, however many errors";
    EXPECT_EQ(console.lines(),
              (std::vector<std::string>{"Restart postponed: a recording runs or a task holds unsent audio"}));
    EXPECT_TRUE(relaunches.empty());
    EXPECT_EQ(errorScreens, 0);

    // The clock moves on before the consultation ends; in the spent row the three restarts at now
    // are still within two minutes, so the refusal holds.
    clock->advance(30s);
    busy = false;
    // The end of the consultation carries out the waiting decision: one relaunch or one error
    // screen.
    restarts.consultationChanged();
    EXPECT_FALSE(restarts.restartWaiting());
    EXPECT_EQ(relaunches.size(), row.afterwards == RestartDecision::restartNow ? 1u : 0u);
    EXPECT_EQ(errorScreens, row.afterwards == RestartDecision::tooManyRestarts ? 1 : 0);
    // A later request gets the same decision, and the further change below does not relaunch a
    // second time.
    EXPECT_EQ(restarts.requestRestart(), row.afterwards);
    restarts.consultationChanged();
    EXPECT_LE(relaunches.size(), 1u);
  }
}

}  // namespace
}  // namespace zovra::app
