#pragma once

#include <optional>
#include <string>

#include "app/repositories/firebase_storage_repository.h"

namespace zovra::app::ai {

// An MRN as MRNs are compared: without surrounding blanks and leading zeros, since the model
// reads "0001234" on a chart as "1234" at times. Empty for an MRN of blanks only.
std::string comparableMrn(const std::string& mrn);

// The id of the first patient in `patients` (cache order) that is the one the model read from
// the screen. MRNs are compared as comparableMrn gives them, every other text exactly. With
// an MRN, a patient with that MRN wins; failing one, a patient without an MRN whose name is
// the name text (or the MRN as read) is taken; a patient with another MRN is never taken,
// however its name reads. Without an MRN (none, or blanks only), a patient whose MRN or name
// equals the name text is taken.
std::optional<std::string> findMatchingPatient(const PatientDemographics& patients, const std::optional<std::string>& mrn,
                                               const std::string& nameText);

}  // namespace zovra::app::ai
