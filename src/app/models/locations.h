#pragma once

#include <array>
#include <string>
#include <string_view>

#include "backend/value.h"

namespace zovra::app {

// The practice jurisdiction, which picks the AI service location.
enum class Locations { other, canada, us, eu };

inline constexpr std::array<Locations, 4> kAllLocations{Locations::other, Locations::canada, Locations::us,
                                                        Locations::eu};

// The AI service location, also what the user record stores ("global", "us", ...).
std::string_view locationString(Locations location);
// What the practice-location selector shows ("Other", "USA", ...).
std::string_view locationLabel(Locations location);
// "Locations." followed by the value's name.
std::string toString(Locations location);

// A stored location string; anything else, null included, reads as us, so a user record never
// fails to load because of it.
Locations locationsFromJson(const backend::Value& stored);

}  // namespace zovra::app
