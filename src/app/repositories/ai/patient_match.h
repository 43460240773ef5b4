#pragma once

#include <optional>
#include <string>

#include "app/repositories/firebase_storage_repository.h"

namespace zovra::app::ai {

// The id of the first patient in `patients` (cache order) that is the one the model read from
// the screen. Texts are compared exactly. With an MRN, a patient with that MRN wins; failing
// one, a patient without an MRN whose name is the name text (or the MRN) is taken; a patient
// with another MRN is never taken, however its name reads. Without an MRN (none or empty),
// a patient whose MRN or name equals the name text is taken.
std::optional<std::string> findMatchingPatient(const PatientDemographics& patients, const std::optional<std::string>& mrn,
                                               const std::string& nameText);

}  // namespace zovra::app::ai
