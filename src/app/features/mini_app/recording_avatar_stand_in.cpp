/*
 * Provides the strip's recording avatar. makeRecordingAvatar returns a 32-pixel round microphone
 * widget that reads aiIsRecordingProvider each time it paints. The circle is filled with the
 * theme's error color while recording and surfaceVariant otherwise.
 */
#include "app/features/mini_app/recording_avatar_stand_in.h"

#include <QPainter>

#include "app/providers/ai_session_flags.h"
#include "app/widgets/icons.h"
#include "state/widget_ref.h"

namespace zovra::app {
namespace {

// A round avatar with a microphone, red while the recorder runs.
class MicrophoneAvatar final : public QWidget {
 public:
  explicit MicrophoneAvatar(std::shared_ptr<state::Container> container)
      : _ref(new state::WidgetRef(this, std::move(container), [this] { update(); })) {
    setObjectName(QStringLiteral("RecordingAvatar"));
    setFixedSize(32, 32);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const Theme& theme = Theme::current();
    // Watching inside paintEvent ties the widget to the recording flag. When the flag changes, the
    // ref's callback calls update, and the next paint uses the new value.
    const bool recording = _ref->watch(aiIsRecordingProvider);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(recording ? theme.error : theme.surfaceVariant);
    painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    painter.setFont(iconFont(20));
    painter.setPen(recording ? theme.onError : theme.secondaryText);
    painter.drawText(rect(), Qt::AlignCenter, iconGlyph(Icon::microphone));
  }

 private:
  state::WidgetRef* _ref;
};

}  // namespace

std::unique_ptr<QWidget> makeRecordingAvatar(std::shared_ptr<state::Container> container) {
  return std::make_unique<MicrophoneAvatar>(std::move(container));
}

}  // namespace zovra::app
