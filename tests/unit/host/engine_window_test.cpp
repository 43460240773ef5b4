#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <QTest>
#include <gtest/gtest.h>

#include "engine/ui_engine.h"
#include "host/linux/engine_window.h"

namespace zovra::host {
namespace {

ui::EngineProject fixtureProject(std::vector<std::string> arguments) {
  ui::EngineProject project;
  project.appLibraryPath = FIXTURE_APP_MODULE;
  project.entryArguments = std::move(arguments);
  return project;
}

TEST(EngineWindow, HiddenUntilTheFirstFrameThenShownWithTheViewFillingIt) {
  EngineWindow window(fixtureProject({"arg"}));
  ASSERT_TRUE(window.createTopLevel("zovra", QPoint(10, 10), QSize(640, 480)));
  QWidget* topLevel = window.topLevel();
  EXPECT_FALSE(topLevel->isVisible());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(topLevel, 5000));
  EXPECT_EQ(topLevel->windowTitle(), "zovra");
  QWidget* view = window.viewController()->view()->childWindow();
  EXPECT_EQ(view->parentWidget(), topLevel);
  EXPECT_EQ(view->size(), topLevel->size());
}

TEST(EngineWindow, NeverShownWhenNoFrameIsDrawn) {
  EngineWindow window(fixtureProject({"--no-root-view"}));
  ASSERT_TRUE(window.createTopLevel("zovra", QPoint(10, 10), QSize(640, 480)));
  QCoreApplication::sendPostedEvents();  // the entry runs and sets no root view
  QCoreApplication::sendPostedEvents();
  EXPECT_FALSE(window.topLevel()->isVisible());
}

TEST(EngineWindow, CreationFailsWhenTheEngineCannotBeCreated) {
  testing::internal::CaptureStderr();
  ui::EngineProject broken = fixtureProject({});
  broken.appLibraryPath = "/nonexistent/app.so";
  EngineWindow brokenWindow(broken);
  EXPECT_FALSE(brokenWindow.createTopLevel("zovra", QPoint(10, 10), QSize(640, 480)));
  testing::internal::GetCapturedStderr();
  EXPECT_FALSE(brokenWindow.topLevel()->isVisible());
}

TEST(EngineWindow, PluginsSeeTopLevelEventsFirstAndCanKeepTheWindowOpen) {
  EngineWindow window(fixtureProject({"arg"}));
  ASSERT_TRUE(window.createTopLevel("zovra", QPoint(10, 10), QSize(640, 480)));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.topLevel(), 5000));
  int closesSeen = 0;
  window.viewController()->engine()->pluginRegistrar("WindowControlPlugin")->addTopLevelEventDelegate(
      [&](QWidget&, QEvent& event) {
        if (event.type() != QEvent::Close) return false;
        ++closesSeen;
        event.ignore();
        return true;
      });
  window.topLevel()->close();
  QCoreApplication::sendPostedEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(closesSeen, 1);
  ASSERT_NE(window.topLevel(), nullptr);
  EXPECT_TRUE(window.topLevel()->isVisible());
}

TEST(EngineWindow, AnAcceptedCloseDestroysWindowAndEngineAndEndsTheLoop) {
  EngineWindow window(fixtureProject({"arg"}));
  ASSERT_TRUE(window.createTopLevel("zovra", QPoint(10, 10), QSize(640, 480)));
  window.setQuitWhenClosed(true);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.topLevel(), 5000));
  QTimer::singleShot(0, [&] { window.topLevel()->close(); });
  QTimer::singleShot(5000, [] { QCoreApplication::exit(2); });
  EXPECT_EQ(QCoreApplication::exec(), 0) << "the loop did not end when the window closed";
  EXPECT_EQ(window.topLevel(), nullptr);
  EXPECT_EQ(window.viewController(), nullptr);
}

}  // namespace
}  // namespace zovra::host
