#pragma once

#include <string>

namespace zovra::backend {

struct AuthSettings {
  std::string apiKey;
  std::string identityToolkitUrl;  // base address ending in "/v1"
  std::string secureTokenUrl;      // base address ending in "/v1"
};

}  // namespace zovra::backend
