/*
 * Supplies the compiled-in product version and the part of it users are shown.
 */
#include "app/services/application_version.h"

namespace zovra::app {

std::string productVersion() { return ZOVRA_PRODUCT_VERSION; }

std::string versionOf(std::string_view productVersion) {
  // With no '+', find gives npos and substr keeps the whole string; "0.3.7+0" becomes "0.3.7".
  return std::string(productVersion.substr(0, productVersion.find('+')));
}

}  // namespace zovra::app
