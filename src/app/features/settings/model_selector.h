#pragma once

#include <array>
#include <memory>

#include <QWidget>

#include "state/container.h"
#include "state/widget_ref.h"

namespace zovra::app {

class DropDown;

// The generative models a developer can choose, in the order listed.
inline constexpr std::array<const char*, 4> kModelEntries{"gemini-2.5-flash", "gemini-3.1-pro-preview",
                                                          "gemini-3.5-flash", "gemini-3.7-flash"};

// The model drop-down of the settings dialog's "Model Name" row: it shows modelNameProvider's
// value as chosen (nothing when the stored name is none of the entries) and saves a choice
// through ModelName::setString, waiting for it (a failure is shown, not thrown).
class ModelSelector final : public QWidget {
 public:
  explicit ModelSelector(std::shared_ptr<state::Container> container, QWidget* parent = nullptr);

  DropDown* dropDown() const { return _dropDown; }
  // Shows the stored name again (after a choice that could not be saved).
  void showStored();

 private:

  state::WidgetRef* _ref;
  DropDown* _dropDown;
};

}  // namespace zovra::app
