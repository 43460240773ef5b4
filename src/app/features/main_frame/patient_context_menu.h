#pragma once

#include <memory>

#include <QPoint>
#include <QWidget>

#include "app/models/patient.h"
#include "routing/overlay_layer.h"
#include "state/container.h"

namespace zovra::app {

// The context menu of a patient row, at `globalPosition`, closed by a click outside it:
// - "Click to mark complete" (or "... incomplete" for a completed patient) above the name: a
//   click announces it, closes the menu, goes to "/0" and completes (reopens) the patient;
// - "Double click to delete" above the name: only a double click acts, and it closes the menu
//   before it announces the deletion, goes to "/0" and deletes the patient, so a patient is
//   never deleted twice. A single click does nothing; there is no other confirmation.
routing::Overlay* openPatientContextMenu(QWidget& from, QPoint globalPosition, const Patient& patient,
                                         std::shared_ptr<state::Container> container);

}  // namespace zovra::app
