#include "app/features/main_frame/main_frame.h"

#include <algorithm>

#include "app/features/main_frame/nav_rail.h"
#include "app/features/main_frame/overlay_nav_scaffold.h"
#include "app/features/main_frame/select_a_patient_view.h"
#include "app/features/patient/patient_view.h"
#include "app/providers/selected_patient.h"
#include "app/widgets/theme.h"
#include "async/subscription.h"

#include <QPainter>

namespace zovra::app {
namespace {

// The narrowest rail whose controls show whole: the full start button with its icon and
// "Start AI Session" (about 180), "Search patients..." beside the search icon, and "Active" and
// "Completed" side by side, each with the rail's padding of 10 on both sides.
constexpr int kRailMinimumWidth = 220;

// Places the rail, the divider and the pane side by side: a fifth of the width beside the
// divider for the rail, never less than its controls need, the rest for the pane, whatever
// their own size hints say.
class MainRow final : public QWidget {
 public:
  MainRow(QWidget* rail, QWidget* pane) : _rail(rail), _pane(pane) {
    setObjectName(QStringLiteral("MainRow"));
    rail->setParent(this);
    pane->setParent(this);
  }

 protected:
  void resizeEvent(QResizeEvent*) override {
    const int beside = std::max(0, width() - 1);
    const int railWidth = std::min(beside, std::max(beside / 5, kRailMinimumWidth));
    _rail->setGeometry(0, 0, railWidth, height());
    _pane->setGeometry(railWidth + 1, 0, beside - railWidth, height());
    _divider = railWidth;
  }

  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const Theme& theme = Theme::current();
    painter.fillRect(rect(), theme.background);
    painter.fillRect(QRect(_divider, 0, 1, height()), theme.outline);
  }

 private:
  QWidget* _rail;
  QWidget* _pane;
  int _divider = 0;
};

std::string patientIdOf(const routing::NavigationState& state) {
  const auto found = state.parameters.find("patientId");
  return found == state.parameters.end() || found->second.empty() ? std::string("0") : found->second;
}

// Keeps a page's container on the page's patient.
class PatientPageFollower final : public QObject {
 public:
  PatientPageFollower(QObject& owner, const std::shared_ptr<routing::Page>& page,
                      std::weak_ptr<state::Container> container)
      : QObject(&owner) {
    _updates = page->updates().subscribe([container](const routing::NavigationState& state) {
      if (auto live = container.lock()) {
        live->updateOverrides({selectedPatientIdProvider.overrideWithValue(patientIdOf(state))});
      }
    });
  }

 private:
  async::Subscription _updates;
};

}  // namespace

std::unique_ptr<QWidget> buildMainRow(std::shared_ptr<state::Container> container, MainFramePane pane) {
  auto* rail = new NavRail(container);
  QWidget* content = pane == MainFramePane::patient ? static_cast<QWidget*>(new PatientView(container))
                                                    : static_cast<QWidget*>(new SelectAPatientView);
  return std::make_unique<MainRow>(rail, content);
}

std::unique_ptr<OverlayNavScaffold> buildMainFrame(std::shared_ptr<state::Container> container, MainFramePane pane) {
  return std::make_unique<OverlayNavScaffold>(buildMainRow(std::move(container), pane));
}

std::shared_ptr<state::Container> patientPageContainer(std::shared_ptr<state::Container> parent,
                                                       const std::shared_ptr<routing::Page>& page, QObject& owner) {
  auto container = state::Container::create(
      std::move(parent), {selectedPatientIdProvider.overrideWithValue(patientIdOf(page->state()))});
  new PatientPageFollower(owner, page, container);
  return container;
}

}  // namespace zovra::app
