/*
 * Tests UiEngine through UiViewController: the module's entry runs on a later turn with its
 * arguments, a missing module or entry leaves no engine, and an exception from the entry goes to
 * the unhandled error handler. The frame tests drive the loop with
 * QCoreApplication::sendPostedEvents and count next-frame callbacks. They show that a frame needs
 * a root view and waits for every hold from holdFrames, that the root view is laid out without
 * being painted, and that each callback set is reported once.
 */
#include <QCoreApplication>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include "async/detached.h"
#include "engine/ui_view_controller.h"

namespace zovra::ui {
namespace {

EngineProject projectWith(std::vector<std::string> arguments, std::string library = FIXTURE_APP_MODULE) {
  EngineProject project;
  project.appLibraryPath = std::move(library);
  project.entryArguments = std::move(arguments);
  return project;
}

// The fixture entry lists its arguments, one per line, in a label named EntryArguments; without
// that label the placeholder text makes a failure readable.
QString shownArguments(const UiViewController& controller) {
  auto* label = controller.view()->childWindow()->findChild<QLabel*>("EntryArguments");
  return label ? label->text() : QString("<no root view>");
}

TEST(UiEngine, RunsTheModuleEntryOnALaterTurnWithTheArguments) {
  UiViewController controller(QSize(400, 300), projectWith({"plain", "with blank", "Müller ✓ 日本"}));
  ASSERT_TRUE(controller.engine());
  ASSERT_TRUE(controller.view());
  // hasContent stays false until the posted entry has run.
  EXPECT_FALSE(controller.view()->hasContent()) << "the entry must not run inside the controller's creation";
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(shownArguments(controller), QString::fromUtf8("plain\nwith blank\nMüller ✓ 日本"));
}

TEST(UiEngine, WithoutArgumentsTheEntrySeesAnEmptyList) {
  UiViewController controller(QSize(400, 300), projectWith({}));
  QCoreApplication::sendPostedEvents();
  // The label exists but is empty, which tells no arguments apart from no root view.
  EXPECT_EQ(shownArguments(controller), "");
}

TEST(UiEngine, NoEngineAndNoViewWhenTheModuleOrItsEntryIsMissing) {
  // Hides the error messages the two failed loads print.
  testing::internal::CaptureStderr();
  UiViewController missingModule(QSize(10, 10), projectWith({}, "/nonexistent/app.so"));
  EngineProject wrongEntry = projectWith({});
  wrongEntry.entryPointName = "no_such_entry";
  // The module loads, but the named entry is not in it.
  UiViewController missingEntry(QSize(10, 10), wrongEntry);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(missingModule.engine(), nullptr);
  EXPECT_EQ(missingModule.view(), nullptr);
  EXPECT_EQ(missingEntry.engine(), nullptr);
}

TEST(UiEngine, AnExceptionFromTheEntryReachesTheUnhandledErrorHandler) {
  int errors = 0;
  // The handler counts errors, and it is cleared again before the check so it does not outlive the
  // local counter.
  async::setUnhandledErrorHandler([&](std::exception_ptr) { ++errors; });
  EngineProject project = projectWith({});
  project.entryPointName = "throwing_entry";
  UiViewController controller(QSize(10, 10), project);
  QCoreApplication::sendPostedEvents();
  async::setUnhandledErrorHandler({});
  EXPECT_EQ(errors, 1);
}

// A root view that counts the times it is painted.
class PaintCounter : public QWidget {
 public:
  int paints = 0;

 protected:
  void paintEvent(QPaintEvent*) override { ++paints; }
};

TEST(UiEngine, TheNextFrameCallbackRunsOnceAfterTheRootViewIsDrawn) {
  UiViewController controller(QSize(400, 300), projectWith({"x"}));
  int frames = 0;
  controller.engine()->setNextFrameCallback([&] { ++frames; });
  controller.forceRedraw();
  QCoreApplication::sendPostedEvents();  // entry sets the root view, the frame is drawn
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(frames, 1);
  // The first frame used up the callback, so a later redraw does not call it again.
  controller.forceRedraw();
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(frames, 1);
}

// The first frame is laid out for the window that shows it, and painted only by showing it.
TEST(UiEngine, TheFirstFrameIsLaidOutToTheViewAndNotPaintedOffScreen) {
  UiViewController controller(QSize(400, 300), projectWith({"--no-root-view"}));
  auto root = std::make_unique<PaintCounter>();
  PaintCounter* view = root.get();
  // The root view is set directly because --no-root-view makes the entry set none.
  controller.engine()->setRootView(std::move(root));
  bool drawn = false;
  controller.engine()->setNextFrameCallback([&] { drawn = true; });
  QCoreApplication::sendPostedEvents();
  ASSERT_TRUE(drawn);
  // The root view takes the controller's 400 by 300 size but is never painted, since its window is
  // not shown.
  EXPECT_EQ(view->size(), QSize(400, 300));
  EXPECT_EQ(view->paints, 0);
}

// What the application sets up before its first showing (the window's size and place) is shown
// once, complete: the frame waits for every hold, and comes once the last one goes.
TEST(UiEngine, NoFrameIsDrawnWhileAFrameHoldLives) {
  UiViewController controller(QSize(400, 300), projectWith({"--no-root-view"}));
  int frames = 0;
  controller.engine()->setNextFrameCallback([&] { ++frames; });
  // Each hold ends when its shared pointer is reset; without them the root view set below would
  // allow a frame on the next round of events.
  std::shared_ptr<void> placing = controller.engine()->holdFrames();
  std::shared_ptr<void> building = controller.engine()->holdFrames();
  controller.engine()->setRootView(std::make_unique<QWidget>());
  QCoreApplication::sendPostedEvents();
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(frames, 0);
  placing.reset();
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(frames, 0) << "one hold still lives";
  building.reset();
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(frames, 1);
}

TEST(UiEngine, NoFrameIsDrawnWhileTheApplicationSetsNoRootView) {
  UiViewController controller(QSize(400, 300), projectWith({"--no-root-view"}));
  bool drawn = false;
  controller.engine()->setNextFrameCallback([&] { drawn = true; });
  controller.forceRedraw();
  QCoreApplication::sendPostedEvents();  // the entry runs and sets no root view
  QCoreApplication::sendPostedEvents();
  // Without a root view, forceRedraw and two rounds of events still draw nothing.
  EXPECT_FALSE(drawn);
}

}  // namespace
}  // namespace zovra::ui
