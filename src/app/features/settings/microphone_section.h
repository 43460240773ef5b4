#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QWidget>

#include "app/features/settings/microphone_test.h"
#include "plugins/audio_capture/audio_capture_plugin.h"
#include "state/container.h"
#include "state/widget_ref.h"

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace zovra::app {

class Button;
class DropDown;
class ThresholdSlider;

// The microphone part of the settings dialog's Settings tab: the microphone choice, the silence
// threshold with its sensitivity, and the 10 s microphone test with playback. The test lives
// as long as this section.
class MicrophoneSection final : public QWidget {
 public:
  explicit MicrophoneSection(std::shared_ptr<state::Container> container, QWidget* parent = nullptr);

  // Null while the devices load or when they failed to.
  DropDown* microphones() const { return _microphones; }
  ThresholdSlider* slider() const { return _slider; }
  QLabel* thresholdText() const { return _thresholdText; }
  QLabel* sensitivity() const { return _sensitivity; }
  Button* testButton() const { return _testButton; }
  MicrophoneTest& test() { return *_test; }

 private:
  void follow();
  void showDevices();
  void showThreshold();
  void showTest();
  void choose(int index);
  void thresholdMoved(int decibels);

  state::WidgetRef* _ref;
  QVBoxLayout* _devices;
  DropDown* _microphones = nullptr;
  std::vector<plugins::InputDevice> _listed;
  ThresholdSlider* _slider;
  QLabel* _thresholdText;
  QLabel* _sensitivity;
  QLabel* _recordingNote;
  QHBoxLayout* _testRow;
  Button* _testButton = nullptr;
  QWidget* _testCompanion = nullptr;  // the level display while testing, else the hint
  bool _shownTesting = false;
  int _thresholdWrites = 0;
  std::unique_ptr<MicrophoneTest> _test;
};

}  // namespace zovra::app
