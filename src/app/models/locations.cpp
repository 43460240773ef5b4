/*
 * Maps each Locations value to its name, service location string and selector label through a
 * single table indexed by the enum's underlying value, so the rows must stay in the enum's order;
 * parsing looks for a matching location string and otherwise falls back to us.
 */
#include "app/models/locations.h"

namespace zovra::app {
namespace {

struct LocationTexts {
  std::string_view name;
  std::string_view location;
  std::string_view label;
};

const LocationTexts& textsOf(Locations location) {
  static constexpr std::array<LocationTexts, 4> kTexts{{
      {"other", "global", "Other"},
      {"canada", "northamerica-northeast1", "Canada"},
      {"us", "us", "USA"},
      {"eu", "eu", "Europe"},
  }};
  return kTexts.at(static_cast<std::size_t>(location));
}

}  // namespace

std::string_view locationString(Locations location) { return textsOf(location).location; }

std::string_view locationLabel(Locations location) { return textsOf(location).label; }

std::string toString(Locations location) { return "Locations." + std::string(textsOf(location).name); }

Locations locationsFromJson(const backend::Value& stored) {
  if (const auto* text = stored.getIf<std::string>()) {
    for (Locations location : kAllLocations) {
      if (locationString(location) == *text) {
        return location;
      }
    }
  }
  // Reached for a string that matches no location and for any value that is not a string, for
  // example a number.
  return Locations::us;
}

}  // namespace zovra::app
