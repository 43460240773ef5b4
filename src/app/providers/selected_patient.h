#pragma once

#include <string>

#include "app/models/patient.h"
#include "state/family.h"
#include "state/provider.h"
#include "state/stream_provider.h"

namespace zovra::app {

// The patient id of the route being shown: "0" (no patient) unless the route overrides it.
extern const state::Provider<std::string> selectedPatientIdProvider;

// One live patient per id, shared by every screen watching that id; "0" gives the empty
// patient without touching the database.
extern const state::Family<state::StreamProvider<Patient>, std::string> patientProvider;

}  // namespace zovra::app
