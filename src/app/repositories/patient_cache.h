#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/models/patient.h"

namespace zovra::app {

// The patients seen for one signed-in user, by id, in the order they were first stored;
// storing a known id replaces its patient in place.
class PatientCache {
 public:
  std::optional<Patient> find(const std::string& id) const;
  void put(const std::string& id, Patient patient);
  void remove(const std::string& id);
  void clear() { _entries.clear(); }

  const std::vector<std::pair<std::string, Patient>>& entries() const { return _entries; }

 private:
  std::vector<std::pair<std::string, Patient>> _entries;
};

}  // namespace zovra::app
