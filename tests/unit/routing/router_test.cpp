/*
 * Exercises the router through its public calls, using a route table whose parameter pattern
 * /:patientId has its own redirect, a global redirect, a refresh signal the test raises by hand,
 * and an observer that logs navigator events as strings. Each test builds a Fixture or its own
 * RouterConfig, calls start() or builds a RouterView, then navigates with go() and checks
 * location(), page(), the navigator stack and the observer log. Some effects, such as refresh
 * handling and page update notifications, are checked both before and after runPendingWork(),
 * which separates what happens during the call from what happens on a later turn. The view and
 * overlay tests drive real Qt widgets and mouse and key events.
 */
#include <memory>
#include <string>
#include <vector>

#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QLabel>
#include <gtest/gtest.h>

#include "async/loop.h"
#include "routing/dialog_route.h"
#include "routing/router.h"
#include "routing/router_view.h"

namespace zovra::routing {
namespace {

using async::runPendingWork;

// Records each navigator callback as a "verb name" string in call order, so a test can compare the
// whole sequence with one vector; the previous-route pointers are ignored.
class RecordingObserver final : public NavigatorObserver {
 public:
  void didPush(const RouteInfo& route, const RouteInfo*) override { events.push_back("push " + route.name); }
  void didPop(const RouteInfo& route, const RouteInfo*) override { events.push_back("pop " + route.name); }
  void didRemove(const RouteInfo& route, const RouteInfo*) override { events.push_back("remove " + route.name); }
  // The old route comes first, and names are patterns rather than locations, e.g. going from /0 to
  // /12 logs "replace /0 by /:patientId".
  void didReplace(const RouteInfo& newRoute, const RouteInfo& oldRoute) override {
    events.push_back("replace " + oldRoute.name + " by " + newRoute.name);
  }
  std::vector<std::string> events;
};

// A refresh signal such as the application's state listeners raise.
class Signal {
 public:
  // Gives the router a subscribe function: the router's callback replaces any earlier listener, so
  // only one is kept, and ending the returned Subscription clears it again.
  RefreshSource source() {
    return [this](std::function<void()> onSignal) {
      _listener = std::move(onSignal);
      return async::Subscription([this] { _listener = nullptr; });
    };
  }
  // Calls the listener directly and synchronously; with no subscriber it does nothing.
  void raise() const {
    if (_listener) _listener();
  }

 private:
  std::function<void()> _listener;
};

// The literal paths /0 and /startAi get their own pages, and go("/startAi") leaves the patient
// page, so /:patientId takes the other single-segment paths.
std::vector<Route> table() {
  return {Route{"/login", {}, {}}, Route{"/0", {}, {}}, Route{"/startAi", {}, {}},
          Route{"/:patientId", {}, [](const NavigationState& state) -> std::optional<std::string> {
                  // Reached by go("/?tab=notes"): the path "/" has an empty patientId, so this
                  // route sends it to /0, while any non-empty id is accepted.
                  if (state.parameters.at("patientId").empty()) return "/0";
                  return std::nullopt;
                }}};
}

struct Fixture {
  // Builds the router but does not start it, so each test chooses when start() resolves the
  // initial location /0.
  explicit Fixture(Redirect redirect = {}) {
    RouterConfig config;
    config.routes = table();
    config.initialLocation = "/0";
    config.redirect = std::move(redirect);
    config.refreshSource = signal.source();
    config.observers = {observer};
    // Lets a test reach the navigator that the router creates, through currentNavigator().
    config.navigatorKey = &key;
    router = std::make_unique<Router>(std::move(config));
  }

  // Declared before router, so it is destroyed after it; the source's lambdas capture this Signal
  // by pointer.
  Signal signal;
  std::shared_ptr<RecordingObserver> observer = std::make_shared<RecordingObserver>();
  NavigatorKey key;
  std::unique_ptr<Router> router;
};

TEST(Router, RedirectsRunGlobalFirstThenTheRouteOwnAndAgainOnEveryReturnedPath) {
  std::vector<std::string> seen;
  bool signedIn = false;
  // Records every path the global redirect sees. Signed out, it sends everything except /login to
  // /login; signed in, it sends /login back to /0.
  Fixture fixture([&](const NavigationState& state) -> std::optional<std::string> {
    seen.push_back(state.path);
    if (!signedIn) return state.path == "/login" ? std::nullopt : std::optional<std::string>("/login");
    if (state.path == "/login") return "/0";
    return std::nullopt;
  });
  // At start the global redirect sees /0 and returns /login, then runs again on /login and accepts
  // it, so seen is {/0, /login}.
  fixture.router->start();
  EXPECT_EQ(fixture.router->location(), "/login");
  EXPECT_EQ(seen, (std::vector<std::string>{"/0", "/login"}));

  signedIn = true;
  seen.clear();
  // The global redirect sees "/" without its query and passes it, the route's own redirect returns
  // /0, and the global redirect runs again on /0.
  fixture.router->go("/?tab=notes");
  EXPECT_EQ(seen, (std::vector<std::string>{"/", "/0"})) << "the route's own redirect sent the empty id to /0";
  EXPECT_EQ(fixture.router->location(), "/0");
}

TEST(Router, RefreshSignalRerunsTheRedirectOnALaterTurn) {
  bool offline = false;
  Fixture fixture([&](const NavigationState& state) -> std::optional<std::string> {
    if (offline && state.path != "/login") return "/login";
    return std::nullopt;
  });
  fixture.router->start();
  fixture.router->go("/abc");
  offline = true;
  // Raising the signal only schedules the redirect; it runs when the pending work runs.
  fixture.signal.raise();
  EXPECT_EQ(fixture.router->location(), "/abc") << "a signal is never handled inside the signalling call";
  runPendingWork();
  EXPECT_EQ(fixture.router->location(), "/login");
  EXPECT_EQ(fixture.router->page()->state().pattern, "/login");
}

TEST(Router, RedirectLoopsAndEndlessRedirectsEndOnAnErrorPage) {
  struct Case {
    Redirect redirect;
    std::string expected;
  };
  // The first redirect bounces between /0 and /login, so a path repeats. The second keeps
  // incrementing, and the chain from /0 to /6 holds six redirects, one more than the limit of 5.
  const std::vector<Case> cases{
      {[](const NavigationState& state) -> std::optional<std::string> {
         return state.path == "/login" ? "/0" : "/login";
       },
       "Redirect loop: /0 => /login => /0"},
      {[](const NavigationState& state) -> std::optional<std::string> {
         // Parses the number after the slash and adds one; every path here is numeric because the
         // chain starts at /0.
         return "/" + std::to_string(std::stoi(state.path.substr(1)) + 1);
       },
       "Too many redirects (the limit is 5): /0 => /1 => /2 => /3 => /4 => /5 => /6"},
  };
  for (const auto& testCase : cases) {
    Fixture fixture(testCase.redirect);
    fixture.router->start();
    ASSERT_TRUE(fixture.router->page()->error().has_value());
    EXPECT_EQ(*fixture.router->page()->error(), testCase.expected);
    // An error page carries only its message and has no route object.
    EXPECT_EQ(fixture.router->page()->route(), nullptr);
  }
}

TEST(Router, PageIsIdentifiedByItsPatternAndUpdatedInPlace) {
  Fixture fixture;
  fixture.router->start();
  // Pages are compared by pointer: one Page object per matched pattern, which is reused while only
  // the parameters change.
  const auto zero = fixture.router->page();
  fixture.router->go("/12");
  const auto patient = fixture.router->page();
  EXPECT_NE(patient, zero);
  std::vector<std::string> updates;
  auto subscription = patient->updates().subscribe(
      [&](const NavigationState& state) { updates.push_back(state.parameters.at("patientId")); });

  // Moving from /12 to /34 keeps the same page and updates its state at once; subscribers hear of
  // it only after runPendingWork().
  fixture.router->go("/34");
  EXPECT_EQ(fixture.router->page(), patient);
  EXPECT_EQ(patient->state().parameters.at("patientId"), "34");
  runPendingWork();
  EXPECT_EQ(updates, std::vector<std::string>{"34"});

  fixture.router->go("/startAi");
  EXPECT_NE(fixture.router->page(), patient);
  // The start pushes /0, and each change of pattern replaces the page route; the /12 to /34 step
  // adds no event.
  EXPECT_EQ(fixture.observer->events,
            (std::vector<std::string>{"push /0", "replace /0 by /:patientId", "replace /:patientId by /startAi"}));
  // A two-segment path matches no pattern, so the page becomes an error page.
  fixture.router->go("/unknown/path");
  EXPECT_EQ(fixture.router->page()->error(), "No route matches the location /unknown/path");
}

TEST(Router, DialogsAboveThePageCloseTopmostFirst) {
  Fixture fixture;
  fixture.router->start();
  auto navigator = fixture.key.currentNavigator();
  ASSERT_EQ(navigator, fixture.router->navigator());
  std::vector<std::string> closed;
  // The callback is what the navigator calls when it pops this dialog.
  navigator->pushDialog("settings", [&] { closed.push_back("settings"); });
  const auto confirm = navigator->pushDialog("confirm", [&] { closed.push_back("confirm"); });

  // A dialog that closed by itself leaves the stack without its callback being called.
  navigator->routeClosed(confirm);
  EXPECT_TRUE(closed.empty()) << "a dialog that closed by itself is not closed again";
  navigator->pushDialog("about", [&] { closed.push_back("about"); });
  // Pops every dialog above the page, topmost first, calling each callback and returning the
  // popped routes; the page route stays, so canPop() is false.
  const auto popped = navigator->popUntilFirst();
  EXPECT_EQ(closed, (std::vector<std::string>{"about", "settings"}));
  EXPECT_EQ(popped.size(), 2u);
  EXPECT_FALSE(navigator->canPop());

  navigator->pushDialog("settings", [&] { closed.push_back("settings again"); });
  // Changing the page closes the dialogs opened over the old one, which leaves only the new page
  // route.
  fixture.router->go("/startAi");
  EXPECT_EQ(closed.back(), "settings again") << "dialogs close with the page they were opened over";
  EXPECT_EQ(navigator->routes().size(), 1u);
}

TEST(RouterView, BuildsTheWidgetOfEachNewPageAndClosesRealDialogs) {
  int built = 0;
  RouterConfig config;
  config.initialLocation = "/0";
  // Counts its calls and shows the page's pattern, so the label text shows which page was built.
  auto builder = [&](const std::shared_ptr<Page>& page) -> std::unique_ptr<QWidget> {
    ++built;
    return std::make_unique<QLabel>(QString::fromStdString(page->state().pattern));
  };
  config.routes = {Route{"/0", builder, {}}, Route{"/:patientId", builder, {}}};
  auto router = std::make_shared<Router>(std::move(config));
  // Constructing the view builds the first page's widget at once, before any pending work runs.
  RouterView view(router);
  ASSERT_NE(view.pageWidget(), nullptr);
  EXPECT_EQ(qobject_cast<QLabel*>(view.pageWidget())->text(), "/0");

  router->go("/1");
  // /1 and /2 both match /:patientId, so only one more widget is built: one for /0 and one for the
  // patient page, 2 in total.
  router->go("/2");
  runPendingWork();
  EXPECT_EQ(built, 2) << "a change of parameter keeps the page's widget";
  EXPECT_EQ(qobject_cast<QLabel*>(view.pageWidget())->text(), "/:patientId");

  auto dialog = std::make_unique<QLabel>("Settings");
  QPointer<QLabel> shown = dialog.get();
  // Given a widget inside the view, showDialog puts the overlay in the view's overlay layer and
  // pushes a dialog route, making two routes.
  Overlay* overlay = showDialog(*view.pageWidget(), std::move(dialog), "settings");
  EXPECT_EQ(overlay->parentWidget(), view.overlayLayer()) << "inside the router's view";
  EXPECT_TRUE(shown->isVisibleTo(&view));
  EXPECT_EQ(router->navigator()->routes().size(), 2u);
  // Popping from the navigator side closes the real overlay and hides its content.
  router->navigator()->popUntilFirst();
  EXPECT_TRUE(overlay->isClosed());
  EXPECT_FALSE(shown->isVisibleTo(&view));
  EXPECT_TRUE(view.overlayLayer()->overlays().empty());

  overlay = showDialog(view, std::make_unique<QLabel>("Settings"), "settings");
  // Closing from the widget side removes the dialog route as well.
  overlay->close();
  EXPECT_EQ(router->navigator()->routes().size(), 1u) << "a dialog closed by the user leaves the stack";
  showDialog(view, std::make_unique<QLabel>("About"), "about");
  router->go("/3");
  // /2 to /3 keeps the patient page, and /3 to /0 changes the pattern, which closes the "about"
  // dialog.
  router->go("/0");
  runPendingWork();
  EXPECT_TRUE(view.overlayLayer()->overlays().empty()) << "another page closes the dialogs";

  router->go("/a/b");
  runPendingWork();
  EXPECT_EQ(view.pageWidget()->objectName(), "RoutingErrorPage");
}

// Overlays in a window with a button below them: what a click outside, inside and on the
// Escape key does, with and without a navigator.
TEST(OverlayLayer, OutsideClicksAndEscapeCloseTheTopmostAndNothingBelowTakesTheClick) {
  RouterConfig config;
  config.initialLocation = "/0";
  // The page is a button, so clicks that get through the layer show up as its clicked signal.
  config.routes = {Route{"/0", [](const std::shared_ptr<Page>&) { return std::make_unique<QPushButton>("below"); }, {}}};
  auto router = std::make_shared<Router>(std::move(config));
  RouterView view(router);
  view.resize(600, 400);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  auto* below = qobject_cast<QPushButton*>(view.pageWidget());
  QSignalSpy belowClicks(below, &QPushButton::clicked);

  auto menuContent = std::make_unique<QPushButton>("Delete");
  menuContent->setFixedSize(120, 40);
  QSignalSpy choices(menuContent.get(), &QPushButton::clicked);
  OverlayOptions atPoint;
  atPoint.placement = OverlayOptions::Placement::at;
  // Asks for a point 50 by 20 pixels from the bottom-right corner. A 120 by 40 content would
  // overflow there, so it is shifted to keep 16 pixels from both edges, as the geometry check
  // expects.
  atPoint.position = QPoint(view.width() - 50, view.height() - 20);
  OverlayOptions scrim;
  // A translucent barrier color behind the settings dialog.
  scrim.barrier = QColor(0, 0, 0, 100);
  Overlay* dialog = showDialog(view, std::make_unique<QLabel>("Settings"), "settings", scrim);
  Overlay* menu = showDialog(view, std::move(menuContent), "menu", atPoint);
  EXPECT_EQ(menu->content()->geometry(), QRect(view.width() - 16 - 120, view.height() - 16 - 40, 120, 40))
      << "moved inside the window";

  QTest::mouseClick(menu->content(), Qt::LeftButton);
  EXPECT_EQ(choices.count(), 1);
  EXPECT_FALSE(menu->isClosed()) << "a click inside is the content's";
  // Point (20, 20) of the menu overlay lies outside its content, which sits near the bottom-right
  // corner, so this counts as an outside click.
  QTest::mouseClick(menu, Qt::LeftButton, {}, QPoint(20, 20));
  EXPECT_TRUE(menu->isClosed());
  EXPECT_FALSE(dialog->isClosed()) << "one outside click closes the topmost only";
  EXPECT_EQ(belowClicks.count(), 0) << "the click went no further";
  EXPECT_EQ(router->navigator()->routes().size(), 2u);

  // Escape closes the last overlay; the layer then hides, so the next click reaches the button
  // below.
  QTest::keyClick(dialog, Qt::Key_Escape);
  EXPECT_TRUE(dialog->isClosed());
  EXPECT_EQ(router->navigator()->routes().size(), 1u);
  EXPECT_FALSE(view.overlayLayer()->isVisible());
  QTest::mouseClick(below, Qt::LeftButton);
  EXPECT_EQ(belowClicks.count(), 1) << "an empty layer lets clicks through";

  OverlayOptions fixed;
  // Not dismissible: outside clicks and Escape are ignored, and only popping its route closes it.
  fixed.dismissible = false;
  Overlay* busy = showDialog(view, std::make_unique<QLabel>("Working"), "busy", fixed);
  QTest::mouseClick(busy, Qt::LeftButton, {}, QPoint(5, 5));
  QTest::keyClick(busy, Qt::Key_Escape);
  EXPECT_FALSE(busy->isClosed()) << "not dismissible";
  router->navigator()->pop();
  EXPECT_TRUE(busy->isClosed());

  // A window without a router still gets in-window overlays, routes of nobody.
  QWidget plain;
  plain.resize(300, 200);
  auto* child = new QLabel("child", &plain);
  // The child is not inside a RouterView, so the overlay's layer is created on its window, and
  // that one layer is shared by every widget of the window.
  Overlay* unrouted = showDialog(*child, std::make_unique<QLabel>("Hello"), "hello");
  EXPECT_EQ(unrouted->parentWidget()->parentWidget(), &plain);
  EXPECT_EQ(OverlayLayer::of(*child), OverlayLayer::of(plain)) << "one layer per window";
  unrouted->close();
}

}  // namespace
}  // namespace zovra::routing
