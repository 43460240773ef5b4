#pragma once

#include <string>

#include <QCoro/QCoroTask>

#include "app/models/locations.h"
#include "state/notifier.h"

namespace zovra::app {

// Account settings that follow the user record as it stands: while the record is read anew
// they keep showing the one read before. Their setters merge the change into the user
// document, read the record again and then hold the new value; they fail, changing nothing,
// while nobody is signed in, when the record cannot be read or when the write fails.

// The generative model every AI request goes to.
class ModelName final : public state::Notifier<std::string> {
 public:
  static constexpr const char* kField = "modelName";
  static constexpr const char* kDefault = "gemini-3.8-flash";
  // The model that goes with the Canadian service location.
  static constexpr const char* kCanadaModel = "gemini-3.5-flash";

  std::string build() override;
  // Written also when it is the current name.
  QCoro::Task<void> setString(std::string name);
};

// The practice jurisdiction, which picks the AI service location.
class Location final : public state::Notifier<Locations> {
 public:
  static constexpr const char* kField = "location";

  Locations build() override;
  // Does nothing for the location the record already holds; any other one also replaces the
  // model name with the one that goes with it.
  QCoro::Task<void> setLocation(Locations location);
};

// Whether the physician has been through onboarding.
class OnBoardingCompleted final : public state::Notifier<bool> {
 public:
  static constexpr const char* kField = "onBoardingCompleted";

  bool build() override;
  // Holds `value` at once, also while the record is read again; writes it only when a user is
  // known, and then reads the record again. A failed write puts the previous value back and throws.
  QCoro::Task<void> set(bool value);

 private:
  bool _built = false;
};

extern const state::NotifierProvider<ModelName> modelNameProvider;
extern const state::NotifierProvider<Location> locationProvider;
extern const state::NotifierProvider<OnBoardingCompleted> onBoardingCompletedProvider;

}  // namespace zovra::app
