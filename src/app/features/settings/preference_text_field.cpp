/*
 * Runs one labelled preference editor: either a QLineEdit or a growing multi-line edit, exactly
 * one of `_line` and `_lines` being set. An event filter on that editor turns a focus-out into a
 * save of the whole text when it differs from the stored value. `_saving` records the text of the
 * save under way, so setValue does not overwrite text still being written, and saveAndSettle
 * clears it when that save ends. The destructor saves text that was left unsaved, using the
 * detached `saving` helper because the widget is gone by then.
 */
#include "app/features/settings/preference_text_field.h"

#include <QFocusEvent>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/features/settings/saving.h"
#include "app/widgets/growing_text_edit.h"
#include "app/widgets/labels.h"
#include "async/detached.h"
#include "console/console.h"

namespace zovra::app {
namespace {

// The focused border is one pixel thicker and the padding one pixel smaller (1+6 = 2+5 = 7 per
// side), so the text does not shift when the field takes the focus.
QString lineEditStyle() {
  const Theme& theme = Theme::current();
  return QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 8px;"
                        " padding: 6px 9px; selection-background-color: %4; }"
                        "QLineEdit:focus { border: 2px solid %5; padding: 5px 8px; }")
      .arg(theme.surface.name(), theme.onSurface.name(), theme.outline.name(),
           withAlpha(theme.primary, 0.35).name(QColor::HexArgb), theme.primary.name());
}

}  // namespace

PreferenceTextField::PreferenceTextField(std::shared_ptr<state::Container> container, Options options, QWidget* parent)
    : QWidget(parent), _container(std::move(container)), _options(std::move(options)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  column->addWidget(new ThemedLabel(_options.label, textFont(16, true)));
  if (_options.description) {
    auto* description = new ThemedLabel(*_options.description, textFont(12), &Theme::secondaryText);
    description->setWordWrap(true);
    column->addWidget(description);
  }
  column->addSpacing(4);
  const QString hint = QStringLiteral("Enter instructions for ") + _options.label + QStringLiteral("...");
  const QString value = QString::fromStdString(_options.value);
  // Any maxLines of 1 or less, including zero or a negative value, gives the single-line editor.
  if (_options.maxLines <= 1) {
    _line = new QLineEdit(value);
    _line->setFont(textFont(14));
    _line->setPlaceholderText(hint);
    _line->setStyleSheet(lineEditStyle());
    // The filter is how focus-out reaches focusLost(); without it nothing would ever be saved.
    _line->installEventFilter(this);
    column->addWidget(_line);
  } else {
    auto* lines = new GrowingTextEdit(nullptr, 1);
    lines->setMaximumLines(_options.maxLines);
    // Without this, Tab would type a tab character into the multi-line editor instead of moving to
    // the next field.
    lines->setTabChangesFocus(true);
    lines->setPlaceholderText(hint);
    lines->setPlainText(value);
    lines->installEventFilter(this);
    _lines = lines;
    column->addWidget(_lines);
  }
  editor()->setObjectName(QStringLiteral("PreferenceEditor"));
  setObjectName(_options.label);
}

PreferenceTextField::~PreferenceTextField() {
  // The filter goes first, so a focus-out raised while the widget is being torn down does not also
  // start a save through focusLost().
  editor()->removeEventFilter(this);
  // Going away (another tab, the dialog closed, the window's focus lost in main mode) with
  // typed text that was never saved: it is saved now.
  const std::string typed = text().toStdString();
  // Nothing is saved when the text equals the stored value or equals the save already under way.
  // Otherwise the destructor would start a second write of the same text.
  if (typed != _options.value && _saving != typed) {
    console::printLine("saving");
    // Detached, because the field no longer exists when the write finishes. A failure is still
    // shown by `saving`.
    async::startDetached(saving(_container, _options.save(typed)));
  }
}

QWidget* PreferenceTextField::editor() const {
  if (_line) return _line;
  return _lines;
}

QString PreferenceTextField::text() const { return _line ? _line->text() : _lines->toPlainText(); }

void PreferenceTextField::setText(const QString& text) {
  if (_line) {
    _line->setText(text);
    // Leaves no selected text after the text is replaced.
    _line->deselect();
  } else {
    _lines->setPlainText(text);
  }
}

bool PreferenceTextField::editorHasFocus() const { return editor()->hasFocus(); }

// Example: with value "a", the user types "ab" and the field still has the focus; a store change
// to "x" updates the value but keeps "ab". Once "ab" is saved and the store gives "ab", the text
// already matches and nothing is touched.
void PreferenceTextField::setValue(std::string value) {
  const std::string typed = text().toStdString();
  // "Editing" is judged against the old value, before it is replaced below.
  const bool editing = editorHasFocus() && typed != _options.value;
  const bool beingSaved = _saving && *_saving == typed;
  _options.value = std::move(value);
  if (editing || beingSaved || typed == _options.value) return;
  setText(QString::fromStdString(_options.value));
}

bool PreferenceTextField::eventFilter(QObject* watched, QEvent* event) {
  if (watched == editor() && event->type() == QEvent::FocusOut) {
    // A context menu of the field's own takes the focus only for a moment.
    if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) focusLost();
  }
  return QWidget::eventFilter(watched, event);
}

void PreferenceTextField::focusLost() {
  console::printLine("focus lost");
  const std::string typed = text().toStdString();
  // An unchanged text starts no write.
  if (typed == _options.value) return;
  console::printLine("saving");
  save(typed);
}

void PreferenceTextField::save(const std::string& text) {
  // Set before the write starts, so a setValue arriving meanwhile already sees the save under way.
  _saving = text;
  async::startDetached(saveAndSettle(_container, _options.save(text), QPointer<PreferenceTextField>(this), text));
}

QCoro::Task<void> PreferenceTextField::saveAndSettle(std::shared_ptr<state::Container> container,
                                                      QCoro::Task<void> write, QPointer<PreferenceTextField> field,
                                                      std::string text) {
  QCoro::Task<bool> outcome = saved(std::move(container), std::move(write));
  co_await std::move(outcome);
  // The QPointer covers a field deleted during the write. The marker is cleared only if it still
  // holds this text, so a newer save started meanwhile keeps its own marker.
  if (field && field->_saving == text) field->_saving.reset();
}

}  // namespace zovra::app
