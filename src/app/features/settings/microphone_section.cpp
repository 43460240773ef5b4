/*
 * Builds the microphone settings section: a device drop-down, the silence threshold slider with
 * its value and sensitivity word, and a test box. The WidgetRef callback follow() redraws all
 * three parts from the watched providers. MicrophoneTest holds the test state and calls showTest()
 * when it changes. The device row and the test row are rebuilt only when what they show changes;
 * otherwise only indices, texts and enabled states are updated. Device and threshold changes are
 * written through provider notifiers as detached tasks.
 */
#include "app/features/settings/microphone_section.h"

#include <algorithm>
#include <cmath>

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QToolTip>
#include <QVBoxLayout>

#include "app/features/session/recording_visualizer.h"
#include "app/features/settings/saving.h"
#include "app/features/settings/settings_rules.h"
#include "app/features/settings/threshold_slider.h"
#include "app/providers/ai_session_flags.h"
#include "app/services/audio_recorder_providers.h"
#include "app/services/device_preferences_providers.h"
#include "app/widgets/button.h"
#include "app/widgets/card.h"
#include "app/widgets/clear_layout.h"
#include "app/widgets/error_in_words.h"
#include "app/widgets/icons.h"
#include "app/widgets/labels.h"
#include "app/widgets/overlays.h"
#include "app/widgets/spinner.h"
#include "async/detached.h"

namespace zovra::app {
namespace {

const QString kTestHint = QStringLiteral("Click Start to test your microphone quality.");
const QString kBlockedHint =
    QStringLiteral("The microphone test is off while a consultation is being started or recorded.");

const QString kThresholdHelp = QStringLiteral(
    "Move the slider to the left to increase sensitivity if the recording is not picking up low voices.\n"
    "Move it to the right to decrease background recording in a noisy environment.");

// The information icon whose tooltip also shows, and goes, on a tap.
class HelpIcon final : public QWidget {
 public:
  HelpIcon() : _icon(new IconView(Icon::infoOutline, 18, &Theme::secondaryText, this)) {
    setObjectName(QStringLiteral("ThresholdHelp"));
    setFixedSize(18, 18);
    setToolTip(kThresholdHelp);
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  // A tap toggles the tooltip, so it can be opened and closed without hovering. The event is
  // accepted so the press goes no further.
  void mousePressEvent(QMouseEvent* event) override {
    if (QToolTip::isVisible()) {
      QToolTip::hideText();
    } else {
      QToolTip::showText(event->globalPosition().toPoint(), toolTip(), this);
    }
    event->accept();
  }

 private:
  IconView* _icon;
};

}  // namespace

MicrophoneSection::MicrophoneSection(std::shared_ptr<state::Container> container, QWidget* parent)
    : QWidget(parent), _ref(new state::WidgetRef(this, container, [this] { follow(); })) {
  setObjectName(QStringLiteral("MicrophoneSection"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);

  // showDevices fills this layout with exactly one of three things: the drop-down, an error text
  // or a spinner.
  _devices = new QVBoxLayout;
  column->addLayout(_devices);

  auto* thresholdTitle = new QHBoxLayout;
  thresholdTitle->setSpacing(8);
  thresholdTitle->addWidget(new ThemedLabel(QStringLiteral("Silence Threshold"), textFont(16, true)));
  thresholdTitle->addWidget(new HelpIcon);
  thresholdTitle->addStretch(1);
  column->addLayout(thresholdTitle);

  auto* sliderRow = new QHBoxLayout;
  sliderRow->setSpacing(16);
  _slider = new ThresholdSlider;
  connect(_slider, &QSlider::valueChanged, this, [this](int value) { thresholdMoved(value); });
  sliderRow->addWidget(_slider, 0, Qt::AlignTop);
  _thresholdText = new ThemedLabel(QString(), textFont(TextStyle::body, true));
  _thresholdText->setObjectName(QStringLiteral("ThresholdValue"));
  // On the line of the track, which runs below the middle of the slider.
  const int lineHeight = _thresholdText->fontMetrics().height();
  // Moves the value label down so its line is centred on the track. For example, a track centre of
  // 14 and a line height of 16 give a top margin of 14 - 8 = 6.
  _thresholdText->setContentsMargins(0, static_cast<int>(std::lround(_slider->trackCentre() - lineHeight / 2.0)), 0, 0);
  sliderRow->addWidget(_thresholdText, 0, Qt::AlignTop);
  sliderRow->addStretch(1);
  column->addLayout(sliderRow);
  _sensitivity = new ThemedLabel(QString(), textFont(13), &Theme::secondaryText);
  _sensitivity->setObjectName(QStringLiteral("Sensitivity"));
  column->addWidget(_sensitivity);

  auto* box = new Panel;
  box->setObjectName(QStringLiteral("TestBox"));
  auto* boxColumn = new QVBoxLayout(box);
  boxColumn->setContentsMargins(16, 14, 16, 16);
  boxColumn->setSpacing(12);
  auto* boxTitle = new QHBoxLayout;
  boxTitle->setSpacing(12);
  boxTitle->addWidget(new ThemedLabel(QStringLiteral("Test Microphone"), textFont(16, true)));
  _recordingNote = new ThemedLabel(QStringLiteral("Recording... (Max 10s)"), textFont(13, true), &Theme::error);
  _recordingNote->setObjectName(QStringLiteral("RecordingNote"));
  boxTitle->addWidget(_recordingNote);
  boxTitle->addStretch(1);
  boxColumn->addLayout(boxTitle);
  _testRow = new QHBoxLayout;
  _testRow->setSpacing(16);
  boxColumn->addLayout(_testRow);
  column->addWidget(box);

  // The test reports its own changes through showTest(), apart from the provider changes that
  // reach follow().
  _test = std::make_unique<MicrophoneTest>(_ref->container(), [this] { showTest(); });
  // Starting with the opposite of the real state makes the first showTest() see a change, so it
  // creates the button and its companion.
  _shownTesting = !_test->testing();  // builds the test row below
  follow();
}

// Each show step watches its own providers, so any of those changes brings all three parts back up
// to date.
void MicrophoneSection::follow() {
  showDevices();
  showThreshold();
  showTest();
}

void MicrophoneSection::showDevices() {
  const state::AsyncValue<std::vector<plugins::InputDevice>> devices = _ref->watch(microphonesProvider);
  const std::optional<std::string> chosen = _ref->watch(selectedMicrophoneIdProvider);
  devices.when(
      [&](const std::vector<plugins::InputDevice>& listed) {
        // The drop-down is rebuilt only the first time or when the device list differs. An
        // unchanged list only gets its index updated.
        if (!_microphones || listed != _listed) {
          clearLayout(_devices);
          _listed = listed;
          QStringList labels;
          for (const auto& device : listed) labels << QString::fromStdString(device.label);
          _microphones = new DropDown(labels);
          _microphones->setObjectName(QStringLiteral("Microphones"));
          _microphones->setMinimumWidth(240);
          _microphones->setMaximumWidth(420);
          // An empty list leaves a disabled, empty drop-down rather than a spinner.
          _microphones->setEnabled(!listed.empty());
          _microphones->setOnChosen([this](int index) { choose(index); });
          _devices->addWidget(_microphones, 0, Qt::AlignLeft);
        }
        // The chosen device, else the first (shown only: nothing is stored), else none.
        int shown = listed.empty() ? -1 : 0;
        // For example, when the chosen id matches the third device, shown is 2. An id that matches
        // nothing leaves 0, and an empty list leaves -1.
        for (std::size_t index = 0; index < listed.size(); ++index) {
          if (chosen && listed[index].id == *chosen) shown = static_cast<int>(index);
        }
        _microphones->setCurrentIndex(shown);
      },
      [&](std::exception_ptr error) {
        clearLayout(_devices);
        // Clearing the pointer makes the next successful list rebuild the drop-down.
        _microphones = nullptr;
        _listed.clear();
        auto* text = new ThemedLabel(QStringLiteral("Error loading microphones: ") +
                                         errorInWords(error, "the microphone settings"),
                                     textFont(TextStyle::body), &Theme::error);
        text->setObjectName(QStringLiteral("MicrophonesError"));
        text->setWordWrap(true);
        _devices->addWidget(text);
      },
      [&] {
        // A spinner or error text already shown stays as it is, so repeated loading notices do not
        // recreate it. A loading state that replaces a drop-down swaps it for a spinner.
        if (!_microphones && _devices->count() > 0) return;
        clearLayout(_devices);
        _microphones = nullptr;
        _listed.clear();
        _devices->addWidget(new Spinner(28), 0, Qt::AlignHCenter);
      });
}

void MicrophoneSection::choose(int index) {
  // An index outside the listed devices, such as -1 for no selection, writes nothing.
  if (index < 0 || static_cast<std::size_t>(index) >= _listed.size()) return;
  auto microphone = _ref->notifier(selectedMicrophoneIdProvider);
  async::startDetached(saving(_ref->container(), microphone->write(_listed[static_cast<std::size_t>(index)].id)));
}

void MicrophoneSection::showThreshold() {
  // A stored level outside the slider's range is shown at the nearest end of it, and is not
  // rewritten: the recorder keeps using what is stored until the user moves the slider.
  const double shown = std::clamp(_ref->watch(silenceThresholdProvider), double(kThresholdMinimum),
                                  double(kThresholdMaximum));
  // The handle is not moved while the user holds it, so a stored value arriving mid-drag cannot
  // pull it away. The texts still follow.
  if (!_slider->isSliderDown()) _slider->showValue(shown);
  _thresholdText->setText(decibelText(shown));
  _sensitivity->setText(QStringLiteral("Sensitivity: ") + sensitivityWord(shown));
}

void MicrophoneSection::thresholdMoved(int decibels) {
  // Every step of a drag is written; a failure is shown once, for the last write.
  const int write = ++_thresholdWrites;
  auto threshold = _ref->notifier(silenceThresholdProvider);
  // A captureless lambda gets its arguments by value, so they live in the coroutine frame across
  // the await. Captures would not survive it.
  async::startDetached([](std::shared_ptr<state::Container> container, QCoro::Task<void> writing,
                          QPointer<MicrophoneSection> section, int write) -> QCoro::Task<void> {
    try {
      co_await std::move(writing);
    } catch (...) {
      // The QPointer is checked before the counter is read, because the section may have been
      // destroyed while the write ran.
      if (section && section->_thresholdWrites == write) {
        showProblem(container, "Could not save: " + async::errorText(std::current_exception()));
      }
    }
  }(_ref->container(), threshold->write(decibels), QPointer<MicrophoneSection>(this), write));
  showThreshold();
}

void MicrophoneSection::showTest() {
  const bool testing = _test->testing();
  _recordingNote->setVisible(testing);
  // The button and its companion are rebuilt only when testing starts or stops. Otherwise only the
  // enabled state and texts change below.
  if (testing != _shownTesting) {
    _shownTesting = testing;
    clearLayout(_testRow);
    _testButton = new Button(testing ? QStringLiteral("Stop & Play") : QStringLiteral("Start Test"), Button::Kind::filled,
                             testing ? Icon::stop : Icon::microphone);
    _testButton->setObjectName(QStringLiteral("TestButton"));
    // Red with a stop icon while testing, blue with a microphone icon otherwise.
    _testButton->setColors(testing ? &Theme::error : &Theme::blue, &Theme::white);
    connect(_testButton, &Button::clicked, this, [this] {
      // The state is read at click time, so the button acts on the test as it is now and not as it
      // was when the button was built.
      if (_test->testing()) {
        _test->stopTest();
      } else {
        _test->startTest();
      }
    });
    _testRow->addWidget(_testButton, 0, Qt::AlignVCenter);
    if (testing) {
      // While testing, the level display is 300 by 40. It exists only during a test and leaves the
      // row with the next rebuild.
      auto* levels = new RecordingVisualizer(_ref->container());
      levels->setFixedSize(300, 40);
      _testCompanion = levels;
    } else {
      auto* hint = new ThemedLabel(kTestHint, textFont(13), &Theme::secondaryText);
      hint->setObjectName(QStringLiteral("TestHint"));
      hint->setWordWrap(true);
      _testCompanion = hint;
    }
    // The level display keeps its size at the left; the hint takes the width, wrapping in it.
    _testRow->addWidget(_testCompanion, 1, testing ? Qt::AlignVCenter | Qt::AlignLeft : Qt::AlignVCenter);
  }
  // Never while a consultation is being started or recorded, and the box says why.
  const bool blocked = !testing && _test->blocked();
  _testButton->setEnabled(!blocked);
  _testButton->setToolTip(blocked ? kBlockedHint : QString());
  // The cast succeeds only for the hint label, so the level display is left alone.
  if (auto* hint = qobject_cast<QLabel*>(_testCompanion)) hint->setText(blocked ? kBlockedHint : kTestHint);
  // Also watched here, so that the button follows a session that begins or ends.
  _ref->watch(aiIsPendingProvider);
  _ref->watch(aiIsRecordingProvider);
}

}  // namespace zovra::app
