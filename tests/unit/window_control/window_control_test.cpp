/*
 * Exercises the window control plugin against an X server through the window fixture. The fixture
 * provides the control, an X11 probe named x, the window id and an event log registered as a
 * listener. Each test awaits control calls, then reads the server's view through the probe:
 * geometry, minimum size, Motif and EWMH window state, focus, pixels and frame extents. Several
 * tests end with settle() and then an empty or exact log. This shows the application's own calls
 * raise no move, resize or close events, while each user action raises exactly one.
 */
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <gmock/gmock.h>

#include "engine/ui_engine.h"
#include "plugins/window_control/window_control_error.h"
#include "plugins/window_control/window_drag_area.h"
#include "unit/window_control/window_fixture.h"

using testing::ElementsAre;
using testing::IsEmpty;
using zovra::plugins::TitleBarStyle;
using zovra::plugins::WindowControlError;
using zovra::plugins::WindowDragArea;

namespace {

// _MOTIF_WM_HINTS bits.
constexpr unsigned long kHintsDecorations = 1ul << 1;
constexpr unsigned long kFunctionMinimize = 1ul << 3;
constexpr unsigned long kFunctionMaximize = 1ul << 4;
constexpr unsigned long kFunctionClose = 1ul << 5;
constexpr unsigned long kDecorationTitle = 1ul << 3;
// Combines all three window-button function bits, so a masked check tells whether minimise,
// maximise and close are all offered or none of them is.
constexpr unsigned long kWindowButtons = kFunctionMinimize | kFunctionMaximize | kFunctionClose;

using WindowControl = WindowFixture;

TEST_F(WindowControl, CallsCompleteOnALaterTurnNotInsideTheCaller) {
  bool done = false;
  // Named: the coroutine reads its captures from the closure after its first suspension.
  auto call = [&]() -> QCoro::Task<void> {
    co_await control->setSize(QSizeF(500, 400));
    done = true;
  };
  auto caller = call();
  // The call has started but not finished when control comes back to the caller.
  EXPECT_FALSE(done);
  await(std::move(caller));
  EXPECT_TRUE(done);
}

TEST_F(WindowControl, GeometryIsSetOnTheServerReadBackAndRaisesNoEvent) {
  await(control->setBounds(QRectF(150, 120, 500, 300)));
  EXPECT_EQ(serverGeometry(), QRect(150, 120, 500, 300));
  EXPECT_EQ(await(control->getBounds()), QRectF(150, 120, 500, 300));

  // setSize keeps the position and setPosition keeps the size, each read back from the server.
  await(control->setSize(QSizeF(420, 260)));
  EXPECT_EQ(serverGeometry(), QRect(150, 120, 420, 260));
  EXPECT_EQ(await(control->getSize()), QSizeF(420, 260));

  await(control->setPosition(QPointF(300, 200)));
  EXPECT_EQ(serverGeometry(), QRect(300, 200, 420, 260));
  EXPECT_EQ(await(control->getPosition()), QPointF(300, 200));

  // A minimum above the size raises it, and a later smaller size is held at it.
  await(control->setMinimumSize(QSizeF(600, 400)));
  EXPECT_EQ(x.minimumSize(xid()), QSize(600, 400));
  EXPECT_EQ(serverGeometry(), QRect(300, 200, 600, 400));
  // 260 x 50 is below the 600 x 400 minimum, so the server keeps 600 x 400.
  await(control->setSize(QSizeF(260, 50)));
  EXPECT_EQ(serverGeometry().size(), QSize(600, 400));

  // The strip's size is reachable once the minimum allows it.
  await(control->setMinimumSize(QSizeF(260, 50)));
  await(control->setBounds(QRectF(990, 899, 260, 50)));
  EXPECT_EQ(serverGeometry(), QRect(990, 899, 260, 50));

  settle();
  EXPECT_THAT(log->entries, IsEmpty());
}

// A hidden window takes its size and place when it is next shown: the server keeps the old ones
// until then, so changes made meanwhile complete without waiting for it (start-up places the
// window before its first showing), and the window is shown where it was put.
TEST_F(WindowControl, AHiddenWindowIsShownWhereItWasPutWhileHidden) {
  await(control->hide());
  QElapsedTimer elapsed;
  elapsed.start();
  await(control->setSize(QSizeF(800, 600)));
  await(control->setBounds(QRectF(200, 150, 820, 610)));
  await(control->setMinimumSize(QSizeF(700, 500)));
  EXPECT_LT(elapsed.elapsed(), 1500) << "the changes waited for a server that shows them only later";
  EXPECT_FALSE(x.viewable(xid()));
  await(control->show());
  EXPECT_EQ(serverGeometry(), QRect(200, 150, 820, 610));
  EXPECT_EQ(x.minimumSize(xid()), QSize(700, 500));
}

// The preparation the application runs at start, in its order, ends in a window the user can use.
TEST_F(WindowControl, StartUpPreparationLeavesACentredFocusedWindowWithoutWindowButtons) {
  // Runs the calls the application makes at start, in the same order. The queries undo full
  // screen, maximise and minimise only when they are present.
  auto prepare = [](std::shared_ptr<zovra::plugins::WindowControlPlugin> window) -> QCoro::Task<void> {
    co_await window->waitUntilReadyToShow();
    co_await window->setTitleBarStyle(TitleBarStyle::normal, false);
    if (co_await window->isFullScreen()) co_await window->leaveFullScreen();
    if (co_await window->isMaximized()) co_await window->unmaximize();
    if (co_await window->isMinimized()) co_await window->restore();
    co_await window->setSize(QSizeF(800, 600));
    co_await window->center();
    co_await window->setMinimumSize(QSizeF(700, 500));
    co_await window->setBackgroundColor(QColor(0, 0, 0, 0));
    co_await window->setSkipTaskbar(false);
    co_await window->show();
    co_await window->focus();
  };
  await(control->ensureInitialized());
  // With the pointer at 20,20, center() uses the display there, which the check below takes to be
  // the primary screen.
  x.movePointer(QPoint(20, 20));
  await(prepare(control));

  const QRect visible = QGuiApplication::primaryScreen()->availableGeometry();
  // Centring uses integer division in the work area. For example, a 1920 x 1040 visible area at
  // 0,0 places the window at 560,220.
  EXPECT_EQ(serverGeometry(), QRect(visible.x() + (visible.width() - 800) / 2,
                                    visible.y() + (visible.height() - 600) / 2, 800, 600));
  EXPECT_EQ(x.minimumSize(xid()), QSize(700, 500));
  EXPECT_FALSE(x.hasNetWmState(xid(), "_NET_WM_STATE_SKIP_TASKBAR"));
  // setTitleBarStyle(normal, false) leaves no window-button function bit set.
  EXPECT_EQ((x.motifHints(xid())->functions & kWindowButtons), 0u);
  EXPECT_TRUE(x.viewable(xid()));
  EXPECT_TRUE(x.hasFocus(xid()));
  EXPECT_TRUE(topLevel()->isActiveWindow());
}

TEST_F(WindowControl, CentresInTheVisibleAreaOfTheDisplayUnderTheCursor) {
  x.movePointer(QPoint(20, 20));
  // 801 is odd, so the centre can fall between pixels; the checks allow one pixel either way.
  await(control->setSize(QSizeF(801, 600)));
  await(control->center());
  const QRect visible = QGuiApplication::primaryScreen()->availableGeometry();
  const QRect shown = serverGeometry();
  EXPECT_EQ(shown.size(), QSize(801, 600));
  EXPECT_NEAR(shown.center().x(), visible.center().x(), 1);
  EXPECT_NEAR(shown.center().y(), visible.center().y(), 1);
}

TEST_F(WindowControl, TitleBarStyleAndFramelessReachTheServerAndKeepTheContentInPlace) {
  struct Case {
    const char* name;
    std::function<QCoro::Task<void>()> call;
    std::function<bool(const X11Probe::MotifHints&)> hints;
    bool decorated;
  };
  // The cases alternate between frameless and normal, so each one changes the frame from the style
  // before it.
  const std::vector<Case> cases{
      {"frameless", [&] { return control->setAsFrameless(); },
       [](const auto& h) { return (h.flags & kHintsDecorations) && h.decorations == 0; }, false},
      {"normal with buttons", [&] { return control->setTitleBarStyle(TitleBarStyle::normal, true); },
       [](const auto& h) {
         return (h.functions & kWindowButtons) == kWindowButtons && (h.decorations & kDecorationTitle);
       },
       true},
      {"frameless again", [&] { return control->setAsFrameless(); },
       [](const auto& h) { return (h.flags & kHintsDecorations) && h.decorations == 0; }, false},
      {"normal without buttons", [&] { return control->setTitleBarStyle(TitleBarStyle::normal, false); },
       [](const auto& h) {
         // No decoration hint at all leaves the window manager's title bar.
         return (h.functions & kWindowButtons) == 0 &&
                (!(h.flags & kHintsDecorations) || (h.decorations & kDecorationTitle));
       },
       true},
  };
  // Every case must leave this geometry unchanged, so changing the frame does not move the
  // content.
  await(control->setBounds(QRectF(200, 200, 500, 300)));
  const bool withWindowManager = x.windowManagerRunning();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    await(c.call());
    const auto hints = x.motifHints(xid());
    ASSERT_TRUE(hints.has_value());
    EXPECT_TRUE(c.hints(*hints)) << "flags " << hints->flags << " functions " << hints->functions << " decorations "
                                  << hints->decorations;
    EXPECT_EQ(serverGeometry(), QRect(200, 200, 500, 300));
    EXPECT_TRUE(x.viewable(xid())) << "changing the frame must not hide the window";
    // Frame extents come from a window manager, so without one only the hints are checked.
    if (withWindowManager) {
      // _NET_FRAME_EXTENTS lists left, right, top and bottom. The top extent is non-zero only when
      // a title bar is drawn.
      const auto extents = x.frameExtents(xid());
      ASSERT_EQ(extents.size(), 4u);
      EXPECT_EQ(extents[2] > 0, c.decorated) << "title bar height " << extents[2];
    }
  }
  settle();
  EXPECT_THAT(log->entries, IsEmpty()) << "the application's own changes are not the user's moves";
}

TEST_F(WindowControl, SkipTaskbarIsInTheWindowStateAndSurvivesHideAndShow) {
  await(control->setSkipTaskbar(true));
  EXPECT_TRUE(x.hasNetWmState(xid(), "_NET_WM_STATE_SKIP_TASKBAR"));
  await(control->hide());
  EXPECT_FALSE(x.viewable(xid()));
  await(control->show());
  EXPECT_TRUE(x.viewable(xid()));
  EXPECT_TRUE(x.hasNetWmState(xid(), "_NET_WM_STATE_SKIP_TASKBAR"));
  await(control->setSkipTaskbar(false));
  EXPECT_FALSE(x.hasNetWmState(xid(), "_NET_WM_STATE_SKIP_TASKBAR"));
}

TEST_F(WindowControl, PreventCloseKeepsTheWindowOpenAndRaisesOneCloseEvent) {
  await(control->setPreventClose(true));
  x.requestClose(xid());
  // The close request is handled asynchronously, so the test waits for the first event before
  // settle() confirms that no second one follows.
  ASSERT_TRUE(eventually([&] { return !log->entries.empty(); }));
  settle();
  EXPECT_THAT(log->entries, ElementsAre("close"));
  ASSERT_NE(topLevel(), nullptr);
  EXPECT_TRUE(x.viewable(xid()));

  await(control->setPreventClose(false));
  x.requestClose(xid());
  EXPECT_TRUE(eventually([&] { return topLevel() == nullptr; })) << "without prevent-close the window closes";
  // withoutBlur() drops focus-loss entries, which the close may or may not add.
  EXPECT_TRUE(eventually([&] { return log->withoutBlur().size() == 2; }));
  // Closing the window takes the focus with it, when it had it.
  EXPECT_THAT(log->withoutBlur(), ElementsAre("close", "close"));
}

TEST_F(WindowControl, FocusTakenByAnotherClientIsReportedOnceAndFocusTakesItBack) {
  await(control->focus());
  ASSERT_TRUE(topLevel()->isActiveWindow());
  log->entries.clear();

  // A window of the application itself taking the focus is not a loss.
  QWidget ownWindow;
  ownWindow.setGeometry(300, 650, 200, 100);
  ownWindow.show();
  ownWindow.activateWindow();
  ASSERT_TRUE(eventually([&] { return ownWindow.isActiveWindow(); }));
  settle();
  EXPECT_THAT(log->entries, IsEmpty());

  // A window of another client, which then takes the focus away from the application.
  const auto other = x.createWindow(QRect(900, 700, 200, 200), Qt::blue);
  ASSERT_TRUE(eventually([&] { return x.viewable(other); }));
  x.focus(other);
  EXPECT_TRUE(eventually([&] { return !log->entries.empty(); }));
  settle();
  // One loss of focus must produce exactly one blur.
  EXPECT_THAT(log->entries, ElementsAre("blur"));
  EXPECT_FALSE(x.hasFocus(xid()));

  await(control->focus());
  EXPECT_TRUE(topLevel()->isActiveWindow());
  EXPECT_TRUE(x.hasFocus(xid()));
  x.destroyWindow(other);
}

TEST_F(WindowControl, EventsCausedByACallArriveBeforeItCompletes) {
  // The application the user works in, which a window manager hands the focus to.
  const auto other = x.createWindow(QRect(900, 700, 200, 200), Qt::blue);
  ASSERT_TRUE(eventually([&] { return x.viewable(other); }));
  await(control->focus());
  log->entries.clear();
  // awaitLogged adds a done entry when the call completes, so blur before blur done shows that the
  // event came first.
  awaitLogged(control->blur(), "blur");
  EXPECT_THAT(log->entries, ElementsAre("blur", "blur done"));
  EXPECT_FALSE(x.hasFocus(xid()));

  await(control->focus());
  log->entries.clear();
  awaitLogged(control->hide(), "hide");
  // Hiding the focused window takes the focus away, and that blur is logged before hide completes.
  EXPECT_THAT(log->entries, ElementsAre("blur", "hide done"));
  x.destroyWindow(other);
}

TEST_F(WindowControl, ListenersGetOneCallPerEventUntilRemoved) {
  struct Throwing final : zovra::plugins::WindowListener {
    void onWindowClose() override { throw std::runtime_error("listener failed"); }
  };
  auto other = std::make_shared<EventLog>();
  // This listener throws on every close, yet the other listeners must still receive theirs.
  await(control->addListener(std::make_shared<Throwing>()));
  await(control->addListener(other));
  await(control->addListener(log));  // a second add changes nothing
  await(control->setPreventClose(true));

  x.requestClose(xid());
  ASSERT_TRUE(eventually([&] { return other->entries.size() == 1; }));
  // other is removed after the first close, so it keeps one entry while log receives both.
  await(control->removeListener(other));
  x.requestClose(xid());
  ASSERT_TRUE(eventually([&] { return log->entries.size() == 2; }));
  settle();
  EXPECT_THAT(log->entries, ElementsAre("close", "close")) << "a failing listener costs the others nothing";
  EXPECT_THAT(other->entries, ElementsAre("close"));
}

TEST_F(WindowControl, UserMovesAndResizesArriveOnceEachAndInOrder) {
  await(control->setPreventClose(true));
  await(control->setBounds(QRectF(200, 150, 500, 300)));
  // The same size at a new place counts as a move; the next configure changes only the size, which
  // counts as a resize.
  x.configure(xid(), QRect(260, 190, 500, 300));
  ASSERT_TRUE(eventually([&] { return log->entries.size() == 1; }));
  x.configure(xid(), QRect(260, 190, 520, 330));
  ASSERT_TRUE(eventually([&] { return log->entries.size() == 2; }));
  x.requestClose(xid());
  ASSERT_TRUE(eventually([&] { return log->entries.size() == 3; }));
  settle();
  EXPECT_THAT(log->entries, ElementsAre("moved", "resized", "close"));
  EXPECT_EQ(await(control->getBounds()), QRectF(260, 190, 520, 330));
}

TEST_F(WindowControl, DraggingTheDragAreaMovesTheWindowAndReportsOneMove) {
  WindowDragArea::attach(*window->viewController()->view()->content(), control);
  await(control->setBounds(QRectF(200, 150, 500, 300)));
  const QRect start = serverGeometry();
  // The grip is at the centre of the 500 x 300 window.
  const QPoint grip = start.topLeft() + QPoint(250, 150);
  x.movePointer(grip);
  settle(100);
  x.pressButton();
  // Past the drag distance the drag starts, and from there the window follows the pointer.
  const QPoint dragStart = grip + QPoint(QApplication::startDragDistance() + 2, 0);
  x.movePointer(dragStart);
  settle(300);
  // Ten steps of (8,6) move the pointer 80,60 in total, which is the offset the window must end
  // at.
  for (int step = 1; step <= 10; ++step) {
    x.movePointer(dragStart + QPoint(8 * step, 6 * step));
    QTest::qWait(20);
  }
  settle(100);
  x.releaseButton();
  EXPECT_TRUE(eventually([&] { return serverGeometry().topLeft() == start.topLeft() + QPoint(80, 60); }))
      << "window at " << serverGeometry().x() << "," << serverGeometry().y();
  EXPECT_TRUE(eventually([&] { return !log->entries.empty(); }));
  settle();
  // The whole drag produces one moved entry, however many pointer steps it took.
  EXPECT_THAT(log->entries, ElementsAre("moved"));
  EXPECT_EQ(await(control->getPosition()), QPointF(start.topLeft() + QPoint(80, 60)));
}

TEST_F(WindowControl, BackgroundColourShowsWhereTheApplicationDrawsNothing) {
  const struct {
    QColor asked;
    QColor shown;
  } cases[] = {
      {QColor(200, 30, 90), QColor(200, 30, 90)},
      // An opaque window cannot be see-through: the colour is shown as it is, not darkened.
      {QColor(10, 200, 30, 0), QColor(10, 200, 30)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked.name(QColor::HexArgb).toStdString());
    await(control->setBackgroundColor(c.asked));
    const QRect shown = serverGeometry();
    // Reads a pixel five pixels in from the bottom-right corner, where the application draws
    // nothing.
    EXPECT_EQ(x.pixel(shown.bottomRight() - QPoint(5, 5)), c.shown);
  }
}

TEST_F(WindowControl, DestroyEndsWindowAndEngineAndLaterCallsFail) {
  // After destroy, both the top-level widget and the engine's view controller are gone, and later
  // calls throw WindowControlError.
  await(control->destroy());
  EXPECT_EQ(window->topLevel(), nullptr);
  EXPECT_EQ(window->viewController(), nullptr);
  EXPECT_THROW(await(control->getSize()), WindowControlError);
}

}  // namespace
