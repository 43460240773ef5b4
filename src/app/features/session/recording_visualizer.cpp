/*
 * Feeds the recorder's level stream into AmplitudeBars. A listener turns each new level into a
 * 0-to-1 bar value. The current value is read once at construction, so the bars do not sit empty
 * until the next level arrives. The watched detecting flag picks the green or grey background.
 */
#include "app/features/session/recording_visualizer.h"

#include <algorithm>

#include <QVBoxLayout>

#include "app/services/audio_recorder_providers.h"
#include "app/services/recorder_detecting.h"
#include "app/widgets/amplitude_bars.h"

namespace zovra::app {
namespace {

// Levels below this show as silence; speech peaks sit in the upper half.
constexpr double kQuietest = 30.0;
// With these bounds the shown range spans 70 level units.
constexpr double kLoudest = 100.0;

}  // namespace

// Linear map with clamping. A level of 65 gives (65 - 30) / 70 = 0.5, a level of 20 gives 0, and a
// level of 110 gives 1.
double RecordingVisualizer::barValue(double level) {
  return std::clamp((level - kQuietest) / (kLoudest - kQuietest), 0.0, 1.0);
}

RecordingVisualizer::RecordingVisualizer(std::shared_ptr<state::Container> container, QWidget* parent)
    : QWidget(parent), _ref(new state::WidgetRef(this, std::move(container), [this] { refresh(); })),
      _bars(new AmplitudeBars) {
  setObjectName(QStringLiteral("RecordingVisualizer"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(_bars);
  _bars->setCornerRadius(20);
  // listen rather than watch, so a new level only moves the bars and never calls refresh(). A
  // loading or failed value is ignored and the bars keep their last level.
  _ref->listen(recorderAmplitudeProvider, [this](const auto&, const state::AsyncValue<double>& next) {
    if (next.value()) _bars->setLevel(barValue(*next.value()));
  });
  if (const auto current = _ref->read(recorderAmplitudeProvider); current.value()) {
    _bars->setLevel(barValue(*current.value()));
  }
  refresh();
}

void RecordingVisualizer::refresh() {
  _bars->setBackground(_ref->watch(recorderDetectingProvider) ? &Theme::green : &Theme::grey);
}

// Compares theme member pointers, so it is true exactly when refresh() last chose green.
bool RecordingVisualizer::showsDetecting() const { return _bars->background() == &Theme::green; }

double RecordingVisualizer::barLevel() const { return _bars->level(); }

}  // namespace zovra::app
