#pragma once

#include <string>
#include <string_view>

namespace zovra::app {

// The product version of this build, "0.3.7+0": the version and the build number, as the
// Windows executable's version block carries them.
std::string productVersion();

// The version a user is shown: the product version up to its "+".
std::string versionOf(std::string_view productVersion);

}  // namespace zovra::app
