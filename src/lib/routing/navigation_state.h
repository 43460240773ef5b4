#pragma once

#include <map>
#include <string>

namespace zovra::routing {

using Parameters = std::map<std::string, std::string>;

// Where a navigation goes: the location as given (path and query), its path, the pattern of
// the route it matched (empty when none did) and the values of that pattern's parameters.
struct NavigationState {
  std::string location;
  std::string path;
  std::string pattern;
  Parameters parameters;
  Parameters query;

  bool operator==(const NavigationState&) const = default;
};

}  // namespace zovra::routing
