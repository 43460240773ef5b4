/*
 * Lays out the "Note Prefs" page as one column: the prelim field, the insertion-order editor
 * between dividers, the section instructions and the three example notes. Every text field is made
 * through `add`, which also appends it to `_fields`, so the order of the `add` calls fixes the
 * indices that follow() uses later. Each field's save action holds only a weak pointer to the
 * container and locks it at save time. When a watched preference changes, follow() hands every
 * field its new stored value through setValue, and the field itself decides whether its shown text
 * is replaced.
 */
#include "app/features/settings/note_preferences_view.h"

#include <stdexcept>

#include <QVBoxLayout>

#include "app/features/settings/note_insertion_order_manager.h"
#include "app/features/settings/preference_text_field.h"
#include "app/providers/note_preferences_providers.h"
#include "app/widgets/card.h"
#include "app/widgets/labels.h"
#include "app/widgets/notice.h"

namespace zovra::app {
namespace {

// A save that finds the application gone.
QCoro::Task<void> applicationEnded() {
  // Because the co_return makes this a coroutine, the throw becomes the task's failure rather than
  // escaping here, so whoever awaits the save, such as saved(), sees it as an ordinary failed
  // write.
  throw std::runtime_error("The application has ended");
  co_return;
}

template <typename P>
PreferenceTextField::SaveAction savedBy(const std::shared_ptr<state::Container>& container, const P& provider) {
  // The lambda keeps a weak pointer, so a field that outlives the container does not keep it
  // alive. It locks the pointer at each save and falls back to the failing task once the container
  // is gone.
  return [weak = std::weak_ptr<state::Container>(container), &provider](std::string text) -> QCoro::Task<void> {
    auto living = weak.lock();
    return living ? living->notifier(provider)->setString(std::move(text)) : applicationEnded();
  };
}

ThemedLabel* heading(const QString& text) { return new ThemedLabel(text, textFont(TextStyle::title, true)); }

// A missing note reads as empty text. For example, with one stored note, "Example Note 2" and "3"
// start blank.
std::string exampleNote(const std::vector<std::string>& notes, std::size_t index) {
  return index < notes.size() ? notes[index] : std::string();
}

}  // namespace

NotePreferencesView::NotePreferencesView(std::shared_ptr<state::Container> container, QWidget* parent)
    : QWidget(parent), _ref(new state::WidgetRef(this, container, [this] { follow(); })) {
  setObjectName(QStringLiteral("NotePreferencesView"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(16);
  column->addWidget(heading(QStringLiteral("Note Preferences")));

  // Appends in call order, so the first call is `_fields[0]` and so on. follow() depends on
  // exactly this order.
  auto add = [&](QString label, std::string value, PreferenceTextField::SaveAction save,
                 std::optional<QString> description, int maxLines) {
    auto* field = new PreferenceTextField(container, {std::move(label), std::move(value), std::move(save),
                                                       std::move(description), maxLines});
    _fields.push_back(field);
    column->addWidget(field);
  };

  // A maxLines of 1 gives the single-line editor. The sections and notes below pass 5 and get the
  // growing multi-line editor.
  add(QStringLiteral("Prelim"), _ref->watch(prelimPrefProvider), savedBy(container, prelimPrefProvider),
      QStringLiteral("Initial dot phrase to pull in any desired demographic details. Leave blank if not desired"), 1);

  column->addWidget(divider());
  // Created without a parent; adding it to the column reparents it to this view.
  _orderManager = new NoteInsertionOrderManager(container);
  column->addWidget(_orderManager);
  column->addWidget(divider());

  column->addWidget(heading(QStringLiteral("Section AI Instructions")));
  column->addWidget(new Notice(
      Icon::infoOutline, &Theme::primary,
      QStringLiteral("Less is usually more with generating notes. You should try Zovra as-designed first, and only then "
                     "add minimal instructions (in sentence form) as needed for any section you'd like. The AI will take "
                     "these as suggestions for how you like each section, not insert them directly.")));
  add(QStringLiteral("History"), _ref->watch(historyPrefProvider), savedBy(container, historyPrefProvider), {}, 5);
  add(QStringLiteral("ROS"), _ref->watch(rosPrefProvider), savedBy(container, rosPrefProvider), {}, 5);
  add(QStringLiteral("Physical Exam"), _ref->watch(physicalExamPrefProvider), savedBy(container, physicalExamPrefProvider),
      {}, 5);
  add(QStringLiteral("Procedures"), _ref->watch(proceduresPrefProvider), savedBy(container, proceduresPrefProvider), {},
      5);
  add(QStringLiteral("Reassessments"), _ref->watch(reassessmentsPrefProvider),
      savedBy(container, reassessmentsPrefProvider), {}, 5);
  add(QStringLiteral("Assessment & Plan"), _ref->watch(assessmentAndPlanPrefProvider),
      savedBy(container, assessmentAndPlanPrefProvider), {}, 5);

  column->addWidget(divider());
  column->addWidget(heading(QStringLiteral("Example Notes")));
  auto* examplesText = new ThemedLabel(
      QStringLiteral("Zovra comes pre-built for ED note generation and is already tailored for slick and efficient "
                     "documentation while including all the critical components. If you want to try customizing to "
                     "your own style, provide up to three full note examples below. Don't include any PHI."),
      textFont(TextStyle::body), &Theme::secondaryText);
  examplesText->setWordWrap(true);
  column->addWidget(examplesText);
  // Read once here for the initial texts. Later changes arrive through follow().
  const std::vector<std::string> notes = _ref->watch(exampleNotesPrefProvider);
  for (int index = 0; index < 3; ++index) {
    // `index` is captured by value, so each of the three actions writes its own note slot through
    // setNote.
    auto save = [weak = std::weak_ptr<state::Container>(container), index](std::string text) -> QCoro::Task<void> {
      auto living = weak.lock();
      return living ? living->notifier(exampleNotesPrefProvider)->setNote(index, std::move(text)) : applicationEnded();
    };
    add(QStringLiteral("Example Note %1").arg(index + 1), exampleNote(notes, static_cast<std::size_t>(index)),
        std::move(save), {}, 5);
  }
  column->addStretch(1);
}

// The indices mirror the `add` calls in the constructor: 0 is Prelim, 1 to 6 are the six sections,
// and 7 to 9 are the example notes.
void NotePreferencesView::follow() {
  _fields[0]->setValue(_ref->watch(prelimPrefProvider));
  _fields[1]->setValue(_ref->watch(historyPrefProvider));
  _fields[2]->setValue(_ref->watch(rosPrefProvider));
  _fields[3]->setValue(_ref->watch(physicalExamPrefProvider));
  _fields[4]->setValue(_ref->watch(proceduresPrefProvider));
  _fields[5]->setValue(_ref->watch(reassessmentsPrefProvider));
  _fields[6]->setValue(_ref->watch(assessmentAndPlanPrefProvider));
  const std::vector<std::string> notes = _ref->watch(exampleNotesPrefProvider);
  // Notes missing from the stored list reset their field to empty, unless the field is keeping its
  // own typed or saving text.
  for (std::size_t index = 0; index < 3; ++index) _fields[7 + index]->setValue(exampleNote(notes, index));
}

}  // namespace zovra::app
