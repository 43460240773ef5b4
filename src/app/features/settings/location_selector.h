#pragma once

#include <array>
#include <memory>

#include <QWidget>

#include "app/models/locations.h"
#include "state/container.h"
#include "state/widget_ref.h"

namespace zovra::app {

class DropDown;

// The practice jurisdiction, in the order the selector lists it.
inline constexpr std::array<Locations, 4> kLocationEntries{Locations::us, Locations::canada, Locations::eu,
                                                          Locations::other};

// Chooses the practice jurisdiction of the signed-in user: the title block ("Practice
// Location" and its explanation, 500 wide) and the drop-down side by side where there is room,
// one below the other otherwise. The drop-down shows locationProvider's value; a choice is
// saved through Location::setLocation (a failure is shown, not thrown).
class LocationSelector final : public QWidget {
 public:
  explicit LocationSelector(std::shared_ptr<state::Container> container, QWidget* parent = nullptr);

  DropDown* dropDown() const { return _dropDown; }
  // Shows the stored location again (after a choice that could not be saved).
  void showStored();

 private:
  void buildPracticeLocationDropdown();

  state::WidgetRef* _ref;
  DropDown* _dropDown = nullptr;
};

}  // namespace zovra::app
