/*
 * Draws the session's avatars. RecordingIndicator watches aiIsRecordingProvider through a
 * WidgetRef whose callback calls refresh(). While recording, it owns a RecordingVisualizer child
 * that covers its whole area, and it draws nothing itself. Otherwise it paints the subclass's idle
 * picture through paintIdle. RecordingAvatar is a fixed 36-pixel circle with a microphone.
 * LargeRecordingAvatar expands and shows a crossed-out microphone.
 */
#include "app/features/session/recording_avatar.h"

#include <QPainter>
#include <QPainterPath>

#include "app/features/session/recording_visualizer.h"
#include "app/providers/ai_session_flags.h"
#include "app/widgets/icons.h"
#include "app/widgets/theme.h"

namespace zovra::app {

RecordingIndicator::RecordingIndicator(std::shared_ptr<state::Container> container, QWidget* parent)
    : QWidget(parent), _ref(new state::WidgetRef(this, std::move(container), [this] { refresh(); })) {
  // Mouse events go to whatever lies beneath, so the surrounding widget handles clicks.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  refresh();
}

void RecordingIndicator::refresh() {
  const bool recording = _ref->watch(aiIsRecordingProvider);
  // The visualizer is created or deleted only when the recording flag changes, so repeated
  // refreshes while recording keep the same one.
  if (recording && !_visualizer) {
    _visualizer = new RecordingVisualizer(_ref->container(), this);
    // There is no layout, so the child's geometry is set by hand here and kept in step by
    // resizeEvent.
    _visualizer->setGeometry(rect());
    _visualizer->show();
  } else if (!recording && _visualizer) {
    // The level stream is released with the last visualizer.
    delete _visualizer;
    _visualizer = nullptr;
  }
  // Repaints so the idle picture comes back once the visualizer is gone.
  update();
}

void RecordingIndicator::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (_visualizer) _visualizer->setGeometry(rect());
}

void RecordingIndicator::paintEvent(QPaintEvent*) {
  // The visualizer covers the whole rectangle, so painting the idle picture under it would be
  // wasted.
  if (_visualizer) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  paintIdle(painter);
}

RecordingAvatar::RecordingAvatar(std::shared_ptr<state::Container> container, QWidget* parent)
    : RecordingIndicator(std::move(container), parent) {
  setObjectName(QStringLiteral("RecordingAvatar"));
  setFixedSize(kSize, kSize);
}

// A filled circle in primaryContainer with a 20-point microphone glyph in primary, centred in the
// 36-pixel square.
void RecordingAvatar::paintIdle(QPainter& painter) {
  const Theme& theme = Theme::current();
  painter.setPen(Qt::NoPen);
  painter.setBrush(theme.primaryContainer);
  painter.drawEllipse(QRectF(rect()));
  painter.setFont(iconFont(20));
  painter.setPen(theme.primary);
  painter.drawText(rect(), Qt::AlignCenter, iconGlyph(Icon::microphone));
}

LargeRecordingAvatar::LargeRecordingAvatar(std::shared_ptr<state::Container> container, QWidget* parent)
    : RecordingIndicator(std::move(container), parent) {
  setObjectName(QStringLiteral("LargeRecordingAvatar"));
  // Expanding in both directions, so the container decides the size and the 48-point glyph stays
  // centred in it.
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void LargeRecordingAvatar::paintIdle(QPainter& painter) {
  painter.setFont(iconFont(48));
  painter.setPen(Theme::current().secondaryText);
  painter.drawText(rect(), Qt::AlignCenter, iconGlyph(Icon::microphoneOff));
}

}  // namespace zovra::app
