#include "app/app_routes.h"

#include <QVBoxLayout>

#include "app/app_router.h"
#include "app/features/gate/no_connection_screen.h"
#include "app/features/onboarding/onboarding_screen.h"
#include "app/features/sign_in/login_screen.h"
#include "app/features/sign_in/pending_approval_screen.h"
#include "app/providers/selected_patient.h"
#include "app/widgets/card.h"
#include "app/widgets/labels.h"
#include "app/widgets/theme.h"
#include "app/widgets/width_switch.h"
#include "async/subscription.h"
#include "routing/page.h"

namespace zovra::app {
namespace {

using Container = std::shared_ptr<state::Container>;
using ScreenBuilder = std::function<std::unique_ptr<QWidget>(const Container&)>;

// Stands for a screen that is not in the application yet.
std::unique_ptr<QWidget> temporaryScreen(const char* name) {
  auto page = std::make_unique<Backdrop>();
  page->setObjectName(QString::fromLatin1(name));
  auto* layout = new QVBoxLayout(page.get());
  auto* label = new ThemedLabel(QString::fromLatin1(name), textFont(TextStyle::body));
  label->setAlignment(Qt::AlignCenter);
  layout->addWidget(label);
  return page;
}

std::unique_ptr<QWidget> miniApp(const Container&) { return temporaryScreen("MiniApp"); }

std::unique_ptr<QWidget> mainFrame(const Container&, const char* pane) { return temporaryScreen(pane); }

std::unique_ptr<QWidget> byWidth(Container container, ScreenBuilder full, ScreenBuilder compact) {
  return std::make_unique<WidthSwitch>(
      kCompactWidthBelow, [container, full] { return full(container); },
      [container, compact] { return compact(container); });
}

routing::Route screenRoute(const char* path, std::weak_ptr<state::Container> weak, ScreenBuilder build) {
  return routing::Route{path, [weak, build](const std::shared_ptr<routing::Page>&) -> std::unique_ptr<QWidget> {
                          auto container = weak.lock();
                          if (!container) return std::make_unique<QWidget>();
                          return build(container);
                        },
                        {}};
}

// The patient id of a patient page's location; "0" when it has none.
std::string patientIdOf(const routing::NavigationState& navigation) {
  const auto found = navigation.parameters.find("patientId");
  return found == navigation.parameters.end() || found->second.empty() ? "0" : found->second;
}

// One patient's page: its views read the selected patient from a state container of their
// own, which follows the location when the page moves to another patient in place.
class PatientPage final : public QWidget {
 public:
  PatientPage(const Container& root, const std::shared_ptr<routing::Page>& page)
      : _container(state::Container::create(root, {overrideFor(page->state())})) {
    setObjectName(QStringLiteral("PatientPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(byWidth(
                          _container, [](const Container& inner) { return mainFrame(inner, "PatientView"); }, miniApp)
                          .release());
    _updates = page->updates().subscribe([this](const routing::NavigationState& navigation) {
      _container->updateOverrides({overrideFor(navigation)});
    });
  }

  const Container& container() const { return _container; }

 private:
  static state::Override overrideFor(const routing::NavigationState& navigation) {
    return selectedPatientIdProvider.overrideWithValue(patientIdOf(navigation));
  }

  Container _container;
  async::Subscription _updates;
};

}  // namespace

std::vector<routing::Route> appRoutes(std::weak_ptr<state::Container> container) {
  std::vector<routing::Route> routes;
  routes.push_back(screenRoute(kNoInternetPath, container,
                               [](const Container& root) { return NoConnectionScreen::routed(root); }));
  routes.push_back(
      screenRoute(kLoginPath, container, [](const Container& root) { return std::make_unique<LoginScreen>(root); }));
  routes.push_back(screenRoute(kPendingApprovalPath, container,
                               [](const Container& root) { return std::make_unique<PendingApprovalScreen>(root); }));
  routes.push_back(screenRoute(kOnboardingPath, container,
                               [](const Container& root) { return std::make_unique<OnboardingScreen>(root); }));
  routes.push_back(screenRoute(kNoPatientPath, container, [](const Container& root) {
    return byWidth(root, [](const Container& inner) { return mainFrame(inner, "SelectAPatientView"); }, miniApp);
  }));
  routes.push_back(screenRoute(kStartAiPath, container, [](const Container& root) {
    return byWidth(root, [](const Container&) { return temporaryScreen("StartAIScreen"); }, miniApp);
  }));
  routing::Route patient{"/:patientId",
                         [container](const std::shared_ptr<routing::Page>& page) -> std::unique_ptr<QWidget> {
                           auto root = container.lock();
                           if (!root) return std::make_unique<QWidget>();
                           return std::make_unique<PatientPage>(root, page);
                         },
                         [](const routing::NavigationState& navigation) -> std::optional<std::string> {
                           const auto found = navigation.parameters.find("patientId");
                           if (found == navigation.parameters.end() || found->second.empty()) return kNoPatientPath;
                           return std::nullopt;
                         }};
  routes.push_back(std::move(patient));
  return routes;
}

}  // namespace zovra::app
