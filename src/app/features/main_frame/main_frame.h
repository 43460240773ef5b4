#pragma once

#include <memory>

#include <QWidget>

#include "routing/page.h"
#include "state/container.h"

namespace zovra::app {

class OverlayNavScaffold;

// What the pane beside the rail shows.
enum class MainFramePane {
  selectAPatient,  // "/0"
  patient,         // "/:patientId": the patient of selectedPatientIdProvider
};

// The large window's row: NavRail, a 1-pixel divider and the pane, the rail taking a fifth and
// the pane four fifths of the width beside the divider.
std::unique_ptr<QWidget> buildMainRow(std::shared_ptr<state::Container> container, MainFramePane pane);

// The page of "/0" or "/:patientId" in the large window: the row inside OverlayNavScaffold.
// For a patient, `container` is the page's (see patientPageContainer).
std::unique_ptr<OverlayNavScaffold> buildMainFrame(std::shared_ptr<state::Container> container, MainFramePane pane);

// The state of a "/:patientId" page: a child of `parent` whose selectedPatientIdProvider is the
// page's "patientId" ("0" when the location has none), following the page's updates in place
// for as long as `owner` lives. Whatever the page shows (main frame or compact strip) is built
// on it.
std::shared_ptr<state::Container> patientPageContainer(std::shared_ptr<state::Container> parent,
                                                       const std::shared_ptr<routing::Page>& page, QObject& owner);

}  // namespace zovra::app
