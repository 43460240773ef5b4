/*
 * A plain-text editor whose height follows its wrapped text. contentHeight adds up the laid-out
 * height of each block, clamps it between a minimum and an optional maximum number of lines, and
 * adds the margins. fitToText fixes the widget to that height whenever the text, the width, the
 * frame style or the line cap changes. With a cap set, a scroll bar shows the text beyond it. The
 * style sheet is rebuilt from the theme at construction, on a frame change, and when the
 * application palette changes.
 */
#include "app/widgets/growing_text_edit.h"

#include <algorithm>

#include <QFocusEvent>
#include <QTextBlock>

#include "app/widgets/theme.h"

namespace zovra::app {

GrowingTextEdit::GrowingTextEdit(QWidget* parent, int minimumLines)
    : QPlainTextEdit(parent), _minimumLines(minimumLines) {
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  setTabChangesFocus(true);
  setFont(textFont(TextStyle::body));
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  applyTheme();
  connect(document(), &QTextDocument::contentsChanged, this, [this] { fitToText(); });
  fitToText();
}

int GrowingTextEdit::contentHeight() const {
  qreal lines = 0;
  for (QTextBlock block = document()->firstBlock(); block.isValid(); block = block.next()) {
    // blockBoundingRect measures a block after wrapping, so a paragraph wrapped onto three lines
    // counts as three.
    lines += blockBoundingRect(block).height();
  }
  // The floor is a number of lines converted to pixels; 3 lines at a line spacing of 20 give 60.
  const qreal minimum = _minimumLines * fontMetrics().lineSpacing();
  lines = std::max(lines, minimum);
  // A value of 0 or less means no cap.
  if (_maximumLines > 0) lines = std::min(lines, qreal(_maximumLines * fontMetrics().lineSpacing()));
  const QMargins margins = contentsMargins();
  // Adds the document margin twice (top and bottom), the widget's contents margins and 2 more
  // pixels. For example, 60 for the lines plus a document margin of 4 and no contents margins
  // gives 60 + 8 + 0 + 2 = 70.
  return static_cast<int>(lines + 2 * document()->documentMargin() + margins.top() + margins.bottom() + 2);
}

void GrowingTextEdit::setMaximumLines(int lines) {
  _maximumLines = lines;
  // A capped editor scrolls its extra text. Without a cap the bar is never needed, because the
  // editor grows to fit.
  setVerticalScrollBarPolicy(lines > 0 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  fitToText();
}

// Ignores the width asked about and returns the height for the wrapping at the widget's current
// width.
int GrowingTextEdit::heightForWidth(int) const { return contentHeight(); }

QSize GrowingTextEdit::sizeHint() const { return {QPlainTextEdit::sizeHint().width(), contentHeight()}; }

void GrowingTextEdit::fitToText() {
  const int height = contentHeight();
  // Acts only on a real change. setFixedHeight pins both the minimum and maximum height, and
  // updateGeometry makes the parent layout take the new height.
  if (height != this->height()) {
    setFixedHeight(height);
    updateGeometry();
  }
}

void GrowingTextEdit::resizeEvent(QResizeEvent* event) {
  QPlainTextEdit::resizeEvent(event);
  // A new width wraps the lines anew.
  fitToText();
}

void GrowingTextEdit::setFrameless(bool frameless) {
  _frameless = frameless;
  applyTheme();
  fitToText();
}

void GrowingTextEdit::applyTheme() {
  const Theme& theme = Theme::current();
  if (_frameless) {
    // The frameless look stays transparent until the editor has focus, then shows the
    // surfaceVariant background.
    setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; color: %1; border: none; border-radius: 6px;"
                                 " padding: 2px 0px; selection-background-color: %2; }"
                                 "QPlainTextEdit:focus { background: %3; }"
                                 "QPlainTextEdit:read-only { color: %4; }")
                      .arg(theme.onSurface.name(), withAlpha(theme.primary, 0.35).name(QColor::HexArgb),
                           theme.surfaceVariant.name(), theme.secondaryText.name()));
    return;
  }
  // On focus the border goes from 1 to 2 pixels while the padding drops from 4px 6px to 3px 5px,
  // so the text does not shift.
  setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 8px;"
                               " padding: 4px 6px; selection-background-color: %4; }"
                               "QPlainTextEdit:focus { border: 2px solid %5; padding: 3px 5px; }")
                    .arg(theme.surface.name(), theme.onSurface.name(), theme.outline.name(),
                         withAlpha(theme.primary, 0.35).name(QColor::HexArgb), theme.primary.name()));
}

void GrowingTextEdit::changeEvent(QEvent* event) {
  QPlainTextEdit::changeEvent(event);
  // Rebuilds the style sheet so its colours follow a new application palette.
  if (event->type() == QEvent::ApplicationPaletteChange) applyTheme();
}

void GrowingTextEdit::focusOutEvent(QFocusEvent* event) {
  QPlainTextEdit::focusOutEvent(event);
  // Hands over the whole plain text on every loss of focus, whether or not it changed.
  if (_onFocusLost) _onFocusLost(toPlainText());
}

}  // namespace zovra::app
