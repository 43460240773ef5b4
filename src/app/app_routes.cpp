/*
 * Builds the router's route table: four gate screens, "/0", "/startAi", and a "/:patientId" route.
 * Every screen builder locks the weakly held root container only when its page is built, and
 * returns an empty widget if the container is gone. The main routes wrap their screen in a
 * SizeSwitch that shows either the full frame or the compact MiniApp. The patient route adds its
 * own redirect, sending a missing or empty id to "/0".
 */
#include "app/app_routes.h"

#include <QVBoxLayout>

#include "app/app_router.h"
#include "app/features/gate/no_connection_screen.h"
#include "app/features/main_frame/main_frame.h"
#include "app/features/main_frame/overlay_nav_scaffold.h"
#include "app/features/mini_app/mini_app.h"
#include "app/features/onboarding/onboarding_screen.h"
#include "app/features/sign_in/login_screen.h"
#include "app/features/sign_in/pending_approval_screen.h"
#include "app/features/start_ai/start_ai_screen.h"
#include "app/widgets/size_switch.h"
#include "routing/page.h"

namespace zovra::app {
namespace {

using Container = std::shared_ptr<state::Container>;
using ScreenBuilder = std::function<std::unique_ptr<QWidget>(const Container&)>;

// The compact builder shared by the three main routes.
std::unique_ptr<QWidget> miniApp(const Container& container) { return std::make_unique<MiniApp>(container); }

// Both builders and the container are captured by value; SizeSwitch calls the one that fits its
// own width compared with kCompactWidthBelow.
std::unique_ptr<QWidget> byWidth(Container container, ScreenBuilder full, ScreenBuilder compact) {
  return std::make_unique<SizeSwitch>(
      SizeSwitch::Measure::ownWidth, kCompactWidthBelow, [container, full] { return full(container); },
      [container, compact] { return compact(container); });
}

// The empty third member gives the route no redirect of its own; only the patient route has one.
routing::Route screenRoute(const char* path, std::weak_ptr<state::Container> weak, ScreenBuilder build) {
  return routing::Route{path,
                        [weak, build](const std::shared_ptr<routing::Page>&) -> std::unique_ptr<QWidget> {
                          auto container = weak.lock();
                          // Still returns a widget, so the router has something to show after
                          // teardown.
                          if (!container) return std::make_unique<QWidget>();
                          return build(container);
                        },
                        {}};
}

// One patient's page: its views read the selected patient from a state container of their
// own, which follows the location when the page moves to another patient in place.
std::unique_ptr<QWidget> patientPage(const Container& root, const std::shared_ptr<routing::Page>& page) {
  // The owner is created first: patientPageContainer takes it together with the page, and the
  // frame built below reads from that container.
  auto owner = std::make_unique<QWidget>();
  owner->setObjectName(QStringLiteral("PatientPage"));
  auto* layout = new QVBoxLayout(owner.get());
  // Zero margins, so the frame fills the whole page.
  layout->setContentsMargins(0, 0, 0, 0);
  const Container container = patientPageContainer(root, page, *owner);
  // After release the layout holds the widget and reparents it to the owner, so the owner's
  // lifetime covers it.
  layout->addWidget(
      byWidth(container, [](const Container& inner) { return buildMainFrame(inner, MainFramePane::patient); }, miniApp)
          .release());
  return owner;
}

}  // namespace

std::vector<routing::Route> appRoutes(std::weak_ptr<state::Container> container) {
  std::vector<routing::Route> routes;
  // The fixed paths come before "/:patientId", which is matched last, so a path such as "/login"
  // is not taken as a patient id.
  routes.push_back(screenRoute(kNoInternetPath, container,
                               [](const Container& root) { return NoConnectionScreen::routed(root); }));
  routes.push_back(
      screenRoute(kLoginPath, container, [](const Container& root) { return std::make_unique<LoginScreen>(root); }));
  routes.push_back(screenRoute(kPendingApprovalPath, container,
                               [](const Container& root) { return std::make_unique<PendingApprovalScreen>(root); }));
  routes.push_back(screenRoute(kOnboardingPath, container,
                               [](const Container& root) { return std::make_unique<OnboardingScreen>(root); }));
  routes.push_back(screenRoute(kNoPatientPath, container, [](const Container& root) {
    return byWidth(
        root, [](const Container& inner) { return buildMainFrame(inner, MainFramePane::selectAPatient); }, miniApp);
  }));
  routes.push_back(screenRoute(kStartAiPath, container, [](const Container& root) {
    return byWidth(root, [](const Container& inner) { return std::make_unique<StartAIScreen>(inner); }, miniApp);
  }));
  routing::Route patient{"/:patientId",
                         [container](const std::shared_ptr<routing::Page>& page) -> std::unique_ptr<QWidget> {
                           auto root = container.lock();
                           if (!root) return std::make_unique<QWidget>();
                           return patientPage(root, page);
                         },
                         [](const routing::NavigationState& navigation) -> std::optional<std::string> {
                           // A missing or empty id goes to "/0"; "/abc" gives the id "abc" and
                           // goes through.
                           const auto found = navigation.parameters.find("patientId");
                           if (found == navigation.parameters.end() || found->second.empty()) return kNoPatientPath;
                           return std::nullopt;
                         }};
  routes.push_back(std::move(patient));
  return routes;
}

}  // namespace zovra::app
