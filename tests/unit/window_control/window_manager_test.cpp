/*
 * Tests of window behaviour that only a running window manager produces. Each drives the window
 * both through the window-control plugin and through an X11Probe acting as the window manager, a
 * taskbar or the user. It then checks what the X server holds and what the event log recorded,
 * starting from the fixture's freshly shown window and an empty log.
 */
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <gmock/gmock.h>

#include "engine/ui_engine.h"
#include "plugins/window_control/window_drag_area.h"
#include "unit/window_control/window_fixture.h"

using testing::ElementsAre;
using testing::UnorderedElementsAre;
using zovra::plugins::WindowDragArea;

namespace {

// What needs a window manager to happen at all: stacking, minimising, maximising, full
// screen and work areas.
class WindowManager : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    // Without a window manager there is no stacking, iconifying or maximising, so the run stops
    // here rather than failing obscurely in each test.
    ASSERT_TRUE(x.windowManagerRunning()) << "these tests run under a window manager";
  }

  void doubleClick(QPoint at) {
    x.movePointer(at);
    settle(100);
    // Two press/release pairs 40 ms apart, after the pointer rested 100 ms, so the clicks arrive
    // close enough together to count as one double click.
    for (int click = 0; click < 2; ++click) {
      x.pressButton();
      x.releaseButton();
      QTest::qWait(40);
    }
  }
};

TEST_F(WindowManager, AlwaysOnTopKeepsALaterWindowBelow) {
  await(control->setBackgroundColor(QColor(250, 200, 0)));
  await(control->setAlwaysOnTop(true));
  EXPECT_TRUE(x.hasNetWmState(xid(), "_NET_WM_STATE_ABOVE"));
  const QRect ours = serverGeometry();
  // Twenty pixels in from our bottom-right corner; the later window spans overlap-100 to
  // overlap+200 on both axes, so this point lies inside both windows.
  const QPoint overlap = ours.bottomRight() - QPoint(20, 20);

  const auto later = x.createWindow(QRect(overlap - QPoint(100, 100), QSize(300, 300)), Qt::blue);
  ASSERT_TRUE(eventually([&] { return x.viewable(later); }));
  x.focus(later);
  settle();
  EXPECT_TRUE(x.stackedAbove(xid(), later));
  // The root pixel is what is really shown: our background colour there means ours is drawn on
  // top.
  EXPECT_EQ(x.pixel(overlap), QColor(250, 200, 0));
  x.destroyWindow(later);

  // Without it, the same later window covers ours: the check above is not a given.
  await(control->setAlwaysOnTop(false));
  EXPECT_FALSE(x.hasNetWmState(xid(), "_NET_WM_STATE_ABOVE"));
  const auto covering = x.createWindow(QRect(overlap - QPoint(100, 100), QSize(300, 300)), Qt::blue);
  ASSERT_TRUE(eventually([&] { return x.viewable(covering); }));
  x.focus(covering);
  EXPECT_TRUE(eventually([&] { return x.stackedAbove(covering, xid()); }));
  EXPECT_EQ(x.pixel(overlap), QColor(Qt::blue));
  x.destroyWindow(covering);
}

TEST_F(WindowManager, MinimiseFromTheTaskbarIsReportedAndRestoreOrShowBringsTheWindowBack) {
  await(control->focus());
  log->entries.clear();
  const QRect before = serverGeometry();
  x.requestIconify(xid());
  // Two entries, a focus loss and the minimise, as the check at the end spells out.
  ASSERT_TRUE(eventually([&] { return log->entries.size() == 2; }));
  EXPECT_FALSE(x.viewable(xid()));
  EXPECT_TRUE(await(control->isMinimized()));

  await(control->restore());
  EXPECT_TRUE(x.viewable(xid()));
  EXPECT_FALSE(await(control->isMinimized()));
  // Restoring puts the window back where it was, not only makes it viewable again.
  EXPECT_EQ(serverGeometry(), before);

  await(control->focus());
  x.requestIconify(xid());
  ASSERT_TRUE(eventually([&] { return log->entries.size() == 4; })) << testing::PrintToString(log->entries);
  await(control->show());
  EXPECT_TRUE(x.viewable(xid()));
  EXPECT_FALSE(await(control->isMinimized()));
  settle();
  // Minimising the focused window also takes the focus from it.
  EXPECT_THAT(log->entries, UnorderedElementsAre("blur", "minimize", "blur", "minimize"));
}

TEST_F(WindowManager, MaximiseIsReportedBeforeItCompletesAndUnmaximiseRestoresTheBounds) {
  await(control->setBounds(QRectF(200, 150, 500, 300)));
  awaitLogged(control->maximize(), "maximize");
  // The "maximize" event comes before "maximize done", so the listener hears of it before the
  // awaited call returns.
  EXPECT_THAT(log->entries, ElementsAre("maximize", "maximize done"));
  EXPECT_TRUE(x.hasNetWmState(xid(), "_NET_WM_STATE_MAXIMIZED_VERT"));
  EXPECT_TRUE(x.hasNetWmState(xid(), "_NET_WM_STATE_MAXIMIZED_HORZ"));
  EXPECT_TRUE(await(control->isMaximized()));
  // Wider than the 500 set above, so the window manager really enlarged it.
  EXPECT_GT(serverGeometry().width(), 1000);

  await(control->unmaximize());
  EXPECT_FALSE(x.hasNetWmState(xid(), "_NET_WM_STATE_MAXIMIZED_VERT"));
  EXPECT_FALSE(await(control->isMaximized()));
  EXPECT_TRUE(eventually([&] { return serverGeometry() == QRect(200, 150, 500, 300); }));
  settle();
  // Unmaximising adds nothing to the log.
  EXPECT_THAT(log->entries, ElementsAre("maximize", "maximize done"));
}

TEST_F(WindowManager, FullScreenSetByTheWindowManagerIsSeenAndLeft) {
  x.requestNetWmState(xid(), "_NET_WM_STATE_FULLSCREEN", true);
  // 1280 by 1024 is the whole screen of this test's X server, which the panel test also relies on.
  ASSERT_TRUE(eventually([&] { return topLevel()->isFullScreen() && serverGeometry().size() == QSize(1280, 1024); }));
  EXPECT_TRUE(await(control->isFullScreen()));
  await(control->leaveFullScreen());
  EXPECT_FALSE(x.hasNetWmState(xid(), "_NET_WM_STATE_FULLSCREEN"));
  EXPECT_FALSE(await(control->isFullScreen()));
  EXPECT_LT(serverGeometry().width(), 1280);
}

TEST_F(WindowManager, DoubleClickOnADragAreaTogglesMaximisedWhenAsked) {
  auto* content = window->viewController()->view()->content();
  WindowDragArea::attach(*content, control, WindowDragArea::DoubleClick::toggleMaximize);
  await(control->setBounds(QRectF(200, 150, 500, 300)));
  doubleClick(serverGeometry().center());
  ASSERT_TRUE(eventually([&] { return topLevel()->isMaximized() && serverGeometry().width() > 1000; }));
  settle();
  doubleClick(serverGeometry().center());
  EXPECT_TRUE(eventually([&] { return !topLevel()->isMaximized() && serverGeometry() == QRect(200, 150, 500, 300); }));
}

TEST_F(WindowManager, DraggingTheTitleBarIsOneMoveReportedWhenTheButtonIsReleased) {
  await(control->setBounds(QRectF(200, 150, 500, 300)));
  const auto extents = x.frameExtents(xid());
  ASSERT_EQ(extents.size(), 4u);
  // _NET_FRAME_EXTENTS is left, right, top, bottom, so extents[2] is the frame's top height; half
  // of it above the client's top edge is the middle of the title bar, 200 pixels in from the left.
  const QPoint titleBar = serverGeometry().topLeft() + QPoint(200, -static_cast<int>(extents[2]) / 2);
  x.movePointer(titleBar);
  settle(100);
  x.pressButton();
  for (int step = 1; step <= 5; ++step) {
    x.movePointer(titleBar + QPoint(10 * step, 10 * step));
    QTest::qWait(20);
  }
  // Held still longer than a move takes to settle: the move has not ended yet.
  settle(500);
  EXPECT_TRUE(log->entries.empty());
  x.movePointer(titleBar + QPoint(70, 60));
  x.releaseButton();
  EXPECT_TRUE(eventually([&] { return !log->entries.empty(); }));
  settle();
  EXPECT_THAT(log->entries, ElementsAre("moved"));
  // The pointer ended 70 right and 60 down of where it was pressed, so the window goes from (200,
  // 150) to (270, 210) at the same size.
  EXPECT_EQ(serverGeometry(), QRect(270, 210, 500, 300));
}

TEST_F(WindowManager, APanelShrinksTheVisibleAreaUsedForCentring) {
  const auto panel = x.createBottomPanel(40);
  // The bottom panel reserves 40 of the screen's 1024 rows: 1024 - 40 = 984.
  ASSERT_TRUE(eventually([&] { return QGuiApplication::primaryScreen()->availableGeometry().height() == 984; }));
  const auto primary = await(displays->primaryDisplay());
  EXPECT_EQ(primary.bounds, QRectF(0, 0, 1280, 1024));
  EXPECT_EQ(primary.visibleArea, QRectF(0, 0, 1280, 984));

  x.movePointer(QPoint(10, 10));
  await(control->setSize(QSizeF(800, 600)));
  await(control->center());
  // Centred in the visible area, not the whole screen: ((1280 - 800) / 2, (984 - 600) / 2) = (240,
  // 192).
  EXPECT_EQ(serverGeometry(), QRect(240, 192, 800, 600));
  x.destroyWindow(panel);
}

}  // namespace
