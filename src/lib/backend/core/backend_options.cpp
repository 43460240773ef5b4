/*
 * Checks the options the kit cannot run without. missingOptions walks a table that pairs each
 * option's configuration name with its field and collects the empty ones in table order. validate
 * turns a non-empty result into one CoreError.
 */
#include "backend/core/backend_options.h"

#include <utility>
#include <vector>

#include "backend/core/backend_error.h"

namespace zovra::backend {

std::vector<std::string> BackendOptions::missingOptions() const {
  const std::pair<const char*, const std::string*> required[]{
      {"options.apiKey", &apiKey},
      {"options.appId", &appId},
      {"options.projectId", &projectId},
      {"endpoints.firestore", &endpoints.firestore},
      {"endpoints.identityToolkit", &endpoints.identityToolkit},
      {"endpoints.secureToken", &endpoints.secureToken},
      {"endpoints.storage", &endpoints.storage},
  };
  std::vector<std::string> missing;
  for (const auto& [name, value] : required) {
    if (value->empty()) missing.emplace_back(name);
  }
  return missing;
}

void BackendOptions::validate() const {
  const std::vector<std::string> missing = missingOptions();
  if (missing.empty()) return;
  std::string names;
  // Missing apiKey and projectId give "options.apiKey, options.projectId" and the plural message;
  // a single missing name gets the singular.
  for (const std::string& name : missing) names += (names.empty() ? "" : ", ") + name;
  throw CoreError(ErrorCode::InvalidArgument, "invalid-config",
                  missing.size() == 1 ? "The backend option " + names + " is empty: set it in the configuration"
                                      : "The backend options " + names + " are empty: set them in the configuration");
}

}  // namespace zovra::backend
