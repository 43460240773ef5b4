/*
 * Keeps patients as id-patient pairs in a vector searched linearly by id, so entries keep the
 * order of their first put.
 */
#include "app/repositories/patient_cache.h"

#include <algorithm>

namespace zovra::app {

std::optional<Patient> PatientCache::find(const std::string& id) const {
  const auto found = std::find_if(_entries.begin(), _entries.end(), [&](const auto& entry) { return entry.first == id; });
  if (found == _entries.end()) return std::nullopt;
  return found->second;
}

void PatientCache::put(const std::string& id, Patient patient) {
  const auto found = std::find_if(_entries.begin(), _entries.end(), [&](const auto& entry) { return entry.first == id; });
  if (found == _entries.end()) {
    _entries.emplace_back(id, std::move(patient));
  } else {
    // A known id keeps its place; only its patient is replaced.
    found->second = std::move(patient);
  }
}

void PatientCache::remove(const std::string& id) {
  // Removes every entry with that id; an unknown id changes nothing.
  std::erase_if(_entries, [&](const auto& entry) { return entry.first == id; });
}

}  // namespace zovra::app
