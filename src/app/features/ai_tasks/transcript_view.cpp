/*
 * Shows a transcript in a read-only, selectable plain-text box whose fixed height tracks its
 * width. On each width change, resizeEvent asks fittingHeight for the height the wrapped text
 * needs inside the padding, border and document margins. That height is clamped between one line
 * and kMaximumHeight, and sizeHint reports the same stored height.
 */
#include "app/features/ai_tasks/transcript_view.h"

#include <algorithm>

#include <QResizeEvent>

#include "app/widgets/theme.h"

namespace zovra::app {
namespace {

// Beyond this many characters the box has its largest height anyway; measuring more would
// only cost time.
constexpr int kMeasuredCharacters = 6000;
constexpr int kPadding = 8;

}  // namespace

TranscriptView::TranscriptView(const QString& transcript, QWidget* parent) : QPlainTextEdit(parent) {
  setObjectName(QStringLiteral("Transcript"));
  setReadOnly(true);
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  setFont(textFont(TextStyle::body));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  const Theme& theme = Theme::current();
  setStyleSheet(QStringLiteral("QPlainTextEdit { border: 1px solid %1; border-radius: 8px; background: %2; color: %3;"
                               " padding: %4px; selection-background-color: %5; }")
                    .arg(theme.outline.name(), theme.surfaceVariant.name(), theme.onSurface.name())
                    .arg(kPadding)
                    .arg(withAlpha(theme.primary, 0.35).name(QColor::HexArgb)));
  setPlainText(transcript);
  // The starting height holds until the first resize brings a width to measure against.
  setFixedHeight(_height);
}

QSize TranscriptView::sizeHint() const { return {400, _height}; }

int TranscriptView::fittingHeight(int width) const {
  const QString text = toPlainText();
  if (text.size() > kMeasuredCharacters) return kMaximumHeight;
  // The inner width subtracts the padding on both sides, a 1-pixel border on each side and the
  // document margin twice, with a floor of 40.
  const int inner = std::max(40, width - 2 * kPadding - 2 - 2 * static_cast<int>(document()->documentMargin()));
  const QFontMetrics metrics(font());
  // The rectangle is 1 << 20 pixels tall so that the measured height is never cut short.
  const QRect needed = metrics.boundingRect(QRect(0, 0, inner, 1 << 20), Qt::TextWordWrap, text);
  const int height = needed.height() + 2 * kPadding + 2 + 2 * static_cast<int>(document()->documentMargin()) + 4;
  return std::clamp(height, metrics.lineSpacing() + 2 * kPadding + 12, kMaximumHeight);
}

void TranscriptView::resizeEvent(QResizeEvent* event) {
  QPlainTextEdit::resizeEvent(event);
  // The height depends only on the width, so a change in height alone needs no new measurement.
  if (event->size().width() == event->oldSize().width()) return;
  const int height = fittingHeight(event->size().width());
  if (height == _height) return;
  _height = height;
  setFixedHeight(height);
  updateGeometry();
}

}  // namespace zovra::app
