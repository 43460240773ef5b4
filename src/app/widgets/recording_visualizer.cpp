/*
 * Draws a recording's live level bars from two providers. The WidgetRef is built with follow as
 * its callback, and follow watches the detecting provider to set the background colour. A separate
 * listener on the amplitude provider appends each reading to _levels and drops the oldest past
 * kBars. paintEvent lays out a fixed count of bars, with the newest reading at the right and dots
 * filling the bars that have no reading yet.
 */
#include "app/widgets/recording_visualizer.h"

#include <algorithm>

#include <QPainter>
#include <QPainterPath>

#include "app/providers/audio_recorder_providers.h"
#include "app/providers/recorder_detecting.h"
#include "app/widgets/theme.h"

namespace zovra::app {
namespace {

// This is both the number of bars drawn and the most readings kept in _levels.
constexpr std::size_t kBars = 48;
// Display levels (decibels plus 100) from a whisper to full scale fill the bar's height.
constexpr double kQuietest = 40.0;
constexpr double kLoudest = 100.0;
constexpr qreal kRadius = 20;

}  // namespace

RecordingVisualizer::RecordingVisualizer(std::shared_ptr<state::Container> container, QWidget* parent)
    : QWidget(parent), _ref(new state::WidgetRef(this, std::move(container), [this] { follow(); })) {
  setObjectName(QStringLiteral("RecordingVisualizer"));
  _ref->listen(recorderAmplitudeProvider, [this](const auto&, const state::AsyncValue<double>& next) {
    // Loading states and states without a value add no bar, so only real readings move the
    // display.
    if (!next.hasValue() || next.isLoading()) return;
    _levels.push_back(*next.value());
    while (_levels.size() > kBars) _levels.pop_front();
    update();
  });
  follow();
}

void RecordingVisualizer::follow() {
  _keepingSound = _ref->watch(recorderDetectingProvider);
  update();
}

void RecordingVisualizer::paintEvent(QPaintEvent*) {
  const Theme& theme = Theme::current();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()), std::min<qreal>(kRadius, height() / 2.0), std::min<qreal>(kRadius, height() / 2.0));
  painter.setClipPath(shape);
  painter.fillRect(rect(), _keepingSound ? theme.green : theme.secondaryText);
  // The bars share the width left between the two corner radii. Example: at 300 by 40 the pitch is
  // 260 / 48, about 5.4, the bar width is about 3, and the room is 28.
  const qreal pitch = qreal(width() - 2 * kRadius) / kBars;
  const qreal barWidth = std::max<qreal>(1.5, pitch * 0.55);
  const qreal room = height() - 12;
  painter.setPen(Qt::NoPen);
  painter.setBrush(theme.white);
  // The newest reading at the right; the bars before the first readings are dots.
  const std::size_t missing = kBars - _levels.size();
  for (std::size_t bar = 0; bar < kBars; ++bar) {
    const double level = bar < missing ? kQuietest : _levels[bar - missing];
    // Maps 40..100 onto 0..1 and clamps anything outside. Example: a level of 70 gives a share of
    // 0.5, which is 14 of 28 pixels. Quieter levels give 0, and the max below turns such a bar
    // into a round dot one bar-width tall.
    const double share = std::clamp((level - kQuietest) / (kLoudest - kQuietest), 0.0, 1.0);
    const qreal barHeight = std::max<qreal>(barWidth, room * share);
    const qreal x = kRadius + bar * pitch + (pitch - barWidth) / 2;
    painter.drawRoundedRect(QRectF(x, (height() - barHeight) / 2, barWidth, barHeight), barWidth / 2, barWidth / 2);
  }
}

}  // namespace zovra::app
