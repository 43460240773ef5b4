#pragma once

#include <optional>
#include <string>
#include <vector>

#include "routing/navigation_state.h"

namespace zovra::routing {

// A path pattern such as "/login" or "/:patientId": literal segments match themselves, a
// segment starting with ':' matches any one segment (also an empty one, so that a route can
// send an empty parameter elsewhere) and names it.
class RoutePattern {
 public:
  explicit RoutePattern(std::string pattern);

  const std::string& text() const { return _text; }

  // The parameters when `path` (without query) matches, percent-decoded.
  std::optional<Parameters> match(const std::string& path) const;

 private:
  std::string _text;
  std::vector<std::string> _segments;
};

}  // namespace zovra::routing
