#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>

#include "app/app_router.h"
#include "app/main_mode.h"
#include "app/providers/app_router_provider.h"
#include "app/providers/auth_state_provider.h"
#include "app/providers/user_info_provider.h"
#include "app/repositories/auth_repository.h"
#include "app/repositories/auth_repository_provider.h"
#include "app/services/connectivity_provider.h"
#include "app/services/platform_plugins.h"
#include "app/widgets/drag_area.h"
#include "app/window/restore_large_window.h"
#include "app/window/strip_window.h"
#include "app/window/window_positions.h"
#include "async/detached.h"
#include "async/stream.h"
#include "console/console.h"
#include "state/container.h"
#include "state/notifier.h"
#include "unit/window_control/window_fixture.h"

// Main mode on the real window under openbox, watched from a second X client: the window stays
// on top and its close signs out; another application taking the focus shrinks it into the
// strip near the corner of the primary display; leaving main mode lets the window be.
namespace zovra::app {
namespace {

class OfflineFlag final : public state::Notifier<bool> {
 public:
  bool build() override { return false; }
  void set(bool value) { setState(value); }
};
const state::NotifierProvider<OfflineFlag> offlineFlag("windowModesOffline", state::Lifetime::keepAlive);

class SignedInUser final : public AuthRepository {
 public:
  QCoro::Task<std::optional<backend::SignInResult>> signInWithGoogle() override { co_return std::nullopt; }
  QCoro::Task<std::optional<backend::SignInResult>> signInWithApple() override { co_return std::nullopt; }
  QCoro::Task<void> signOut() override {
    ++signOuts;
    co_return;
  }
  std::optional<backend::User> currentUser() const override { return backend::User{"u1", {}, {}, {}}; }
  async::Stream<std::optional<backend::User>> authStateChanges() const override { return states.stream(); }
  int signOuts = 0;
  async::StreamController<std::optional<backend::User>> states;
};

QCoro::Task<UserModel> readyUser() {
  co_return UserModel::empty().copyWith([](auto& fields) {
    fields.uid = "u1";
    fields.isApproved = true;
    fields.onBoardingCompleted = true;
  });
}

class WindowModesTest : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    if (HasFatalFailure()) return;
    root = state::Container::create(
        {isOfflineProvider.overrideWith([](state::Ref ref) { return ref.watch(offlineFlag); }),
         authStateProvider.overrideWith([this](state::Ref) { return auth->states.stream(); }),
         userInfoProvider.overrideWith([](state::Ref) { return readyUser(); }),
         authRepositoryProvider.overrideWithValue(auth), windowControlProvider.overrideWithValue(control),
         displayInfoProvider.overrideWithValue(displays), appRouterProvider.overrideWith(appRouter)});
    capture = console::addSink([this](std::string_view line) { lines.emplace_back(line); });
    watching = root->listen(appRouterProvider, [](const auto&, const auto&) {});
    router = root->read(appRouterProvider);
    router->start();
    auth->states.add(backend::User{"u1", {}, {}, {}});
  }
  void TearDown() override {
    router.reset();
    watching.cancel();
    root.reset();
    WindowFixture::TearDown();
  }

  bool printed(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
  std::string describe(QRect rect) {
    return std::to_string(rect.x()) + "," + std::to_string(rect.y()) + " " + std::to_string(rect.width()) + "x" +
           std::to_string(rect.height());
  }
  // Waits until the window stands at `expected`; says where it stands otherwise.
  bool settlesAt(QRect expected) {
    const bool settled = eventually([&] { return serverGeometry() == expected; }, 5000);
    if (!settled) ADD_FAILURE() << "the window is at " << describe(serverGeometry()) << ", not " << describe(expected);
    return settled;
  }
  // Where the strip stands until the user moves it: 30 from the right and 75 from the bottom of
  // the primary display's full area.
  QRect defaultStrip() {
    const QRect screen = x.rootGeometry();
    return QRect(screen.width() - 260 - 30, screen.height() - 50 - 75, 260, 50);
  }
  // The window's content is all drag area, as the strip's is; a double click on it brings back
  // the large window, as on the strip.
  void showDragArea() {
    auto area = std::make_unique<DragArea>(control);
    area->setOnDoubleTap([this] { async::startDetached(restoreLargeWindowFromStrip(*root)); });
    window->viewController()->engine()->setRootView(std::move(area));
    settle(100);
  }
  // The user presses at `grip` (a point of the window's content) and drags the window by `by`.
  void dragBy(QPoint grip, QPoint by) {
    const QPoint start = serverGeometry().topLeft() + grip;
    x.movePointer(start);
    settle(100);
    x.pressButton();
    const QPoint dragStart = start + QPoint(QApplication::startDragDistance() + 2, 0);
    x.movePointer(dragStart);
    settle(300);
    for (int step = 1; step <= 10; ++step) {
      x.movePointer(dragStart + by * step / 10);
      QTest::qWait(20);
    }
    settle(100);
    x.releaseButton();
  }
  void doubleClick(QPoint at) {
    x.movePointer(serverGeometry().topLeft() + at);
    settle(100);
    for (int click = 0; click < 2; ++click) {
      x.pressButton();
      x.releaseButton();
      QTest::qWait(40);
    }
  }
  bool titleBarShown() {
    const auto extents = x.frameExtents(xid());
    return extents.size() == 4 && extents[2] > 0;
  }
  bool onTop() { return x.hasNetWmState(xid(), "_NET_WM_STATE_ABOVE"); }
  // Another application's window takes the focus, as a click into it does.
  X11Probe::Window focusElsewhere() {
    const X11Probe::Window other = x.createWindow(QRect(20, 20, 200, 150), Qt::darkGreen);
    eventually([&] { return x.viewable(other); });
    x.focus(other);
    return other;
  }

  std::shared_ptr<SignedInUser> auth = std::make_shared<SignedInUser>();
  std::shared_ptr<state::Container> root;
  async::Subscription watching;
  std::shared_ptr<routing::Router> router;
  console::SinkRegistration capture;
  std::vector<std::string> lines;
};

TEST_F(WindowModesTest, MainModeKeepsTheWindowOnTopAndShrinksItToTheStripWhenAnotherApplicationTakesTheFocus) {
  ASSERT_TRUE(eventually([&] { return root->read(mainModeProvider) && onTop(); }, 5000));
  EXPECT_EQ(router->location(), "/0");
  await(control->focus());
  settle();

  // The application's own window changes and a tooltip are no user leaving the window.
  updateWindowBehavior(*root, *std::make_shared<AppRouterState>());
  QToolTip::showText(topLevel()->mapToGlobal(QPoint(20, 20)), QStringLiteral("Start AI"), topLevel());
  settle(800);
  QToolTip::hideText();
  settle();
  EXPECT_FALSE(printed("Window lost focus"));
  EXPECT_EQ(serverGeometry().size(), kInitialGeometry.size());

  const X11Probe::Window other = focusElsewhere();
  // 30 from the right and 75 from the bottom of the primary display's full area, frameless.
  const QRect screen = x.rootGeometry();
  const QRect strip(screen.width() - 260 - 30, screen.height() - 50 - 75, 260, 50);
  ASSERT_TRUE(eventually([&] { return serverGeometry() == strip; }, 5000)) << "at " << serverGeometry().x() << ","
                                                                            << serverGeometry().y() << " "
                                                                            << serverGeometry().width() << "x"
                                                                            << serverGeometry().height();
  EXPECT_TRUE(printed("Window lost focus"));
  EXPECT_TRUE(eventually([&] {
    const auto extents = x.frameExtents(xid());
    return extents.size() == 4 && extents[2] == 0;
  })) << "the strip has no title bar";
  EXPECT_TRUE(onTop());
  x.destroyWindow(other);
}

TEST_F(WindowModesTest, TheStripAndTheLargeWindowComeBackWhereTheUserLeftThem) {
  ASSERT_TRUE(eventually([&] { return root->read(mainModeProvider) && onTop(); }, 5000));
  showDragArea();
  await(control->focus());
  X11Probe::Window other = focusElsewhere();
  ASSERT_TRUE(settlesAt(defaultStrip()));
  x.destroyWindow(other);

  // The user drags the strip elsewhere.
  const QRect dragged = defaultStrip().translated(-400, -300);
  dragBy(QPoint(200, 40), dragged.topLeft() - defaultStrip().topLeft());
  ASSERT_TRUE(settlesAt(dragged));
  ASSERT_TRUE(eventually([&] { return root->read(positionProvider) == QPointF(dragged.topLeft()); }));

  // Back to the large window: centred on the display under the cursor, with its title bar and
  // minimum size, as nobody has moved it yet.
  doubleClick(QPoint(200, 40));
  const QRect screen = x.rootGeometry();
  const QRect centred((screen.width() - 800) / 2, (screen.height() - 600) / 2, 800, 600);
  ASSERT_TRUE(settlesAt(centred));
  EXPECT_TRUE(eventually([&] { return titleBarShown(); }));
  EXPECT_TRUE(eventually([&] { return x.minimumSize(xid()) == QSize(700, 500); }));

  // The user drags the large window; losing the focus puts the strip where it was dragged.
  const QRect largeDragged = centred.translated(-150, -100);
  dragBy(QPoint(400, 300), largeDragged.topLeft() - centred.topLeft());
  ASSERT_TRUE(settlesAt(largeDragged));
  ASSERT_TRUE(eventually([&] { return root->read(largePositionProvider) == QPointF(largeDragged.topLeft()); }));
  other = focusElsewhere();
  ASSERT_TRUE(settlesAt(dragged)) << "the strip goes where the user left it, not to the corner";
  EXPECT_TRUE(eventually([&] { return !titleBarShown(); }));
  x.destroyWindow(other);

  // And the large window comes back where the user left it.
  doubleClick(QPoint(200, 40));
  ASSERT_TRUE(settlesAt(largeDragged));
  EXPECT_TRUE(eventually([&] { return titleBarShown(); }));
  EXPECT_EQ(root->read(positionProvider), QPointF(dragged.topLeft())) << "the application's own moves are not the user's";
}

TEST_F(WindowModesTest, AGateScreenRestoresTheStripAtTheCornerStraightToTheCentredLargeWindow) {
  ASSERT_TRUE(eventually([&] { return root->read(mainModeProvider) && onTop(); }, 5000));
  await(control->focus());
  const X11Probe::Window other = focusElsewhere();
  ASSERT_TRUE(settlesAt(defaultStrip()));
  ASSERT_TRUE(eventually([&] { return !titleBarShown(); }));
  x.destroyWindow(other);
  // Offline, the no-connection screen takes the strip-sized window as it stands.
  root->notifier(offlineFlag)->set(true);
  ASSERT_TRUE(eventually([&] { return !onTop() && router->location() == "/no-internet"; }, 5000));
  settle();

  lines.clear();
  QElapsedTimer restoring;
  restoring.start();
  await(restoreLargeWindow(control, displays));
  EXPECT_LT(restoring.elapsed(), 1000) << "the window manager was waited for";
  const QRect screen = x.rootGeometry();
  ASSERT_TRUE(settlesAt(QRect((screen.width() - 800) / 2, (screen.height() - 600) / 2, 800, 600)));
  EXPECT_TRUE(eventually([&] { return titleBarShown(); }));
  EXPECT_TRUE(eventually([&] { return x.minimumSize(xid()) == QSize(700, 500); }));
  EXPECT_FALSE(std::any_of(lines.begin(), lines.end(),
                           [](const std::string& line) { return line.find("did not show") != std::string::npos; }));
}

TEST_F(WindowModesTest, MinimisedFromTheTaskbarTheWindowComesBackAsTheStrip) {
  ASSERT_TRUE(eventually([&] { return root->read(mainModeProvider) && onTop(); }, 5000));
  const QPointF left(120, 340);
  root->notifier(positionProvider)->set(left);
  x.requestIconify(xid());
  ASSERT_TRUE(settlesAt(QRect(left.toPoint(), QSize(260, 50))));
  EXPECT_TRUE(printed("Window minimized"));
  EXPECT_TRUE(x.viewable(xid())) << "the window does not stay minimised";
  EXPECT_FALSE(topLevel()->isMinimized());
}

TEST_F(WindowModesTest, LeavingMainModeLetsTheWindowBeAndItsCloseButtonCloseIt) {
  ASSERT_TRUE(eventually([&] { return root->read(mainModeProvider) && onTop(); }, 5000));
  root->notifier(offlineFlag)->set(true);
  ASSERT_TRUE(eventually([&] { return !onTop() && router->location() == "/no-internet"; }, 5000));
  await(control->focus());
  settle();

  const X11Probe::Window other = focusElsewhere();
  settle(800);
  EXPECT_FALSE(printed("Window lost focus"));
  EXPECT_EQ(serverGeometry().size(), kInitialGeometry.size());
  x.destroyWindow(other);

  // Close is no longer intercepted: the window closes and nobody is signed out by it.
  const X11Probe::Window closing = xid();
  x.requestClose(closing);
  ASSERT_TRUE(eventually([&] { return !topLevel() || !topLevel()->isVisible(); }, 5000));
  EXPECT_EQ(auth->signOuts, 0);
}

TEST_F(WindowModesTest, CloseInMainModeSignsOutBeforeTheWindowGoes) {
  ASSERT_TRUE(eventually([&] { return root->read(mainModeProvider) && onTop(); }, 5000));
  const QPointer<QWidget> shown = topLevel();
  x.requestClose(xid());
  ASSERT_TRUE(eventually([&] { return auth->signOuts == 1 && !shown; }, 8000));
  EXPECT_TRUE(printed("Firebase user signed out before exit"));
}

}  // namespace
}  // namespace zovra::app
