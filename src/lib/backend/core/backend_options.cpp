#include "backend/core/backend_options.h"

#include <utility>

#include "backend/core/backend_error.h"

namespace zovra::backend {

void BackendOptions::validate() const {
  const std::pair<const char*, const std::string*> required[]{
      {"options.apiKey", &apiKey},
      {"options.appId", &appId},
      {"options.projectId", &projectId},
      {"endpoints.firestore", &endpoints.firestore},
      {"endpoints.identityToolkit", &endpoints.identityToolkit},
      {"endpoints.secureToken", &endpoints.secureToken},
      {"endpoints.storage", &endpoints.storage},
  };
  for (const auto& [name, value] : required) {
    if (value->empty())
      throw CoreError(ErrorCode::InvalidArgument, "invalid-config",
                      std::string("The backend option ") + name + " is empty: set it in the configuration");
  }
}

}  // namespace zovra::backend
