/*
 * Shows the selected patient's note as six editable sections and keeps them in step with the
 * stored record. refresh runs again through the WidgetRef whenever a watched provider changes.
 * When the id changes it calls switchTo, which saves and drops everything of the previous patient,
 * and it passes the loaded patient to showPatient, which builds the Record once and then refills
 * its editors. Edits go back through saveSection, which writes the document and tells the chat
 * without waiting for either. _filled and _saving keep, per section, what was loaded and what was
 * last sent, so a refill neither undoes typing nor repeats a save.
 */
#include "app/features/patient/patient_view.h"

#include <algorithm>

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTextCursor>
#include <QVBoxLayout>

#include "app/features/main_frame/header_band.h"
#include "app/features/main_frame/overlay_nav_scaffold.h"
#include "app/features/session/recording_avatar.h"
#include "app/features/session/session_buttons.h"
#include "app/features/settings/saving.h"
#include "app/models/note_sections.h"
#include "app/providers/ai_session_flags.h"
#include "app/providers/selected_patient.h"
#include "app/scribe/ai_repository_provider.h"
#include "app/scribe/copy_note.h"
#include "app/scribe/section_saves.h"
#include "app/services/platform_plugins.h"
#include "app/services/screenshot_controller.h"
#include "app/widgets/button.h"
#include "app/widgets/card.h"
#include "app/widgets/clear_layout.h"
#include "app/widgets/error_in_words.h"
#include "app/widgets/gestures.h"
#include "app/widgets/growing_text_edit.h"
#include "app/widgets/icons.h"
#include "app/widgets/labels.h"
#include "app/widgets/spinner.h"
#include "async/detached.h"
#include "console/console.h"

namespace zovra::app {
namespace {

constexpr int kMargin = 20;

// "Name:" directly followed by the value, the label in the title style and the value in the
// body style, on one baseline.
QString labelled(const QString& label, const std::string& value) {
  const Theme& theme = Theme::current();
  return QStringLiteral("<span style=\"font-size:16px; font-weight:600; color:%1\">%2</span>"
                        "<span style=\"font-size:14px; color:%1\">%3</span>")
      .arg(theme.onSurface.name(), label.toHtmlEscaped(), QString::fromStdString(value).toHtmlEscaped());
}

// Rich text lets the spans of labelled() render, and mouse selection lets a name or MRN be copied
// by hand.
QLabel* selectableLabel() {
  auto* label = new QLabel;
  label->setTextFormat(Qt::RichText);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

// The patient is taken by value, so the coroutine owns its copy while it is suspended. Any
// failure, from the bridge or from copyNote, is shown through showProblem and does not leave the
// detached task.
QCoro::Task<void> copyToClipboard(std::shared_ptr<state::Container> container, Patient patient) {
  try {
    const auto clipboard = container->read(desktopBridgeProvider);
    co_await copyNote(clipboard, std::move(patient));
  } catch (...) {
    showProblem(container, "Could not copy the note: " + async::errorText(std::current_exception()));
  }
}

}  // namespace

// One patient's record: header with name, MRN and the session's controls, the six editors and
// the copy button.
class PatientView::Record final : public QWidget {
 public:
  // Builds, from top to bottom, the header band, the hidden deleted banner, the scrollable
  // sections and the copy row. The editors are stored in noteSections() order, which is the index
  // every PatientView method uses.
  Record(PatientView& view, std::shared_ptr<state::Container> container) : _view(view), _container(std::move(container)) {
    setObjectName(QStringLiteral("PatientRecord"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new HeaderBand;
    header->setObjectName(QStringLiteral("PatientHeader"));
    auto* line = new QHBoxLayout(header);
    line->setContentsMargins(kMargin, 4, 12, 4);
    auto* identity = new QVBoxLayout;
    identity->setSpacing(0);
    _name = selectableLabel();
    _name->setObjectName(QStringLiteral("PatientName"));
    _mrn = selectableLabel();
    _mrn->setObjectName(QStringLiteral("PatientMrn"));
    identity->addWidget(_name);
    identity->addWidget(_mrn);
    line->addLayout(identity, 1);
    _controls = new QWidget;
    _controls->setObjectName(QStringLiteral("SessionControls"));
    new QHBoxLayout(_controls);
    _controls->layout()->setContentsMargins(0, 0, 0, 0);
    _controls->layout()->setSpacing(6);
    line->addWidget(_controls, 0, Qt::AlignVCenter);
    column->addWidget(header);

    _banner = new QWidget;
    _banner->setObjectName(QStringLiteral("DeletedBanner"));
    auto* bannerLine = new QHBoxLayout(_banner);
    bannerLine->setContentsMargins(kMargin, 10, kMargin, 10);
    bannerLine->setSpacing(8);
    bannerLine->addWidget(new IconView(Icon::deleted, 20, &Theme::error));
    auto* bannerText =
        new ThemedLabel(QStringLiteral("This patient has been deleted."), textFont(TextStyle::body, true), &Theme::error);
    bannerText->setObjectName(QStringLiteral("DeletedNotice"));
    bannerLine->addWidget(bannerText, 1);
    // The background is the theme's error colour at 10% alpha, written as #AARRGGBB so the style
    // sheet keeps the alpha. WA_StyledBackground is what lets a plain QWidget paint it.
    _banner->setStyleSheet(QStringLiteral("#DeletedBanner { background: %1; }")
                               .arg(withAlpha(Theme::current().error, 0.1).name(QColor::HexArgb)));
    _banner->setAttribute(Qt::WA_StyledBackground);
    _banner->hide();
    column->addWidget(_banner);

    auto* page = new QWidget;
    auto* sections = new QVBoxLayout(page);
    sections->setContentsMargins(kMargin, 14, kMargin, 14);
    sections->setSpacing(4);
    for (std::size_t index = 0; index < noteSections().size(); ++index) {
      const NoteSection& section = noteSections()[index];
      auto* label = new ThemedLabel(QString::fromLatin1(section.label), textFont(TextStyle::subtitle, true), &Theme::primary);
      label->setTextInteractionFlags(Qt::TextSelectableByMouse);
      // The gap goes before every label but the first, so no space is left above the first
      // section.
      if (index > 0) sections->addSpacing(12);
      sections->addWidget(label);
      auto* editor = new GrowingTextEdit(nullptr, 1);
      editor->setObjectName(QStringLiteral("Section_") + QLatin1String(section.key));
      editor->setFrameless(true);
      // Without it an empty section is a bare label, with nothing that says where to type.
      editor->setPlaceholderText(QStringLiteral("Empty. Click here to type."));
      // Losing the focus saves only this section. The index is captured by value and is the
      // position in both noteSections() and editors.
      editor->setOnFocusLost([&view = _view, index](const QString&) { view.saveSection(index); });
      // The view watches FocusIn and FocusOut of each editor to add and remove its
      // application-wide press filter.
      editor->installEventFilter(&_view);
      sections->addWidget(editor);
      // editors has six slots, so noteSections() must not have more than six entries.
      editors[index] = editor;
    }
    sections->addStretch(1);
    column->addWidget(scrollable(page), 1);

    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(kMargin, 8, kMargin, 14);
    bottom->addStretch(1);
    auto* copy = new Button(QStringLiteral("Copy Full Note"), Button::Kind::filled, Icon::copy);
    copy->setObjectName(QStringLiteral("CopyFullNote"));
    QObject::connect(copy, &Button::clicked, this, [&view = _view] { view.copyFullNote(); });
    bottom->addWidget(copy);
    column->addLayout(bottom);
  }

  // An absent MRN shows the label with an empty value.
  void setIdentity(const Patient& patient) {
    _name->setText(labelled(QStringLiteral("Name:"), patient.name()));
    _mrn->setText(labelled(QStringLiteral("MRN:"), patient.mrn().value_or("")));
  }

  // "Start Patient" while no session has a patient; the camera and the avatar while one has.
  void setSessionControls(bool sessionHasPatient, bool deleted) {
    // refresh calls this on every watched update. The row is rebuilt only when the pair (session
    // has a patient, deleted) changes, so the buttons and their gesture handlers are not recreated
    // each time. _controlsFor starts empty, so the first call always builds.
    const std::pair<bool, bool> wanted{sessionHasPatient, deleted};
    if (_controlsFor == wanted) return;
    _controlsFor = wanted;
    QLayout* line = _controls->layout();
    clearLayout(line);
    if (!sessionHasPatient) {
      auto* start = new Button(QStringLiteral("Start Patient"), Button::Kind::filled, Icon::play);
      start->setObjectName(QStringLiteral("StartPatient"));
      start->setCompact(true);
      // Nothing can be recorded for a patient that no longer exists.
      start->setEnabled(!deleted);
      QObject::connect(start, &Button::clicked, this, [this] {
        // The patient id is read from the view when the button is clicked, not when it was built.
        async::startDetached(_container->read(aiRepositoryProvider)->startSelectedPatient(_view.patientId()));
      });
      line->addWidget(start);
      return;
    }
    line->addWidget(new CameraButton(_container));
    auto* avatar = new QWidget;
    avatar->setObjectName(QStringLiteral("SessionAvatar"));
    avatar->setCursor(Qt::PointingHandCursor);
    avatar->setToolTip(QStringLiteral("Stop recording"));
    auto* holder = new QVBoxLayout(avatar);
    holder->setContentsMargins(0, 0, 0, 0);
    holder->addWidget(new RecordingAvatar(_container));
    // The copied shared_ptr keeps the container alive for as long as the gesture callbacks exist.
    const auto container = _container;
    // A tap goes to handleNegativeButtonPress. Only a long press with the right button stops
    // processing.
    TapRecognizer::attach(*avatar)->setOnTap(
        [container] { async::startDetached(container->read(aiRepositoryProvider)->handleNegativeButtonPress()); });
    LongPress::attach(
        *avatar,
        [container](QPoint, Qt::MouseButton) {
          async::startDetached(container->read(aiRepositoryProvider)->stopProcessing());
        },
        Qt::RightButton);
    line->addWidget(avatar);
  }

  // Read-only editors still show their text but take no typing, which matches saveSection refusing
  // to write for a deleted patient.
  void setDeleted(bool deleted) {
    _banner->setVisible(deleted);
    for (GrowingTextEdit* editor : editors) editor->setReadOnly(deleted);
  }

  // Public so PatientView can reach the editors, and null until the constructor fills them.
  std::array<GrowingTextEdit*, 6> editors{};

 private:
  PatientView& _view;
  std::shared_ptr<state::Container> _container;
  QLabel* _name;
  QLabel* _mrn;
  QWidget* _controls;
  QWidget* _banner;
  // The (session has a patient, deleted) pair the controls were last built for.
  std::optional<std::pair<bool, bool>> _controlsFor;
};

// _container is copied before container is moved into the WidgetRef, which depends on _container
// being declared before _ref. The stack starts with the loading and message pages, and a Record
// page is added once a patient arrives.
PatientView::PatientView(std::shared_ptr<state::Container> container, QWidget* parent)
    : QWidget(parent),
      _container(container),
      _ref(new state::WidgetRef(this, std::move(container), [this] { refresh(); })),
      _pages(new QStackedLayout(this)),
      _loading(new QWidget),
      _message(new ThemedLabel(QString(), textFont(TextStyle::body), &Theme::secondaryText)) {
  setObjectName(QStringLiteral("PatientView"));
  auto* middle = new QVBoxLayout(_loading);
  middle->addWidget(new Spinner(36), 0, Qt::AlignCenter);
  _loading->setObjectName(QStringLiteral("PatientLoading"));
  _message->setObjectName(QStringLiteral("PatientMessage"));
  _message->setAlignment(Qt::AlignCenter);
  _message->setWordWrap(true);
  _message->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
  _pages->addWidget(_loading);
  _pages->addWidget(_message);
  _ref->listen(screenshotControllerProvider, [this](const bool&, const bool& taking) { coverForScreenshot(taking); });
  // Called once here so the right page shows before any update arrives.
  refresh();
}

PatientView::~PatientView() {
  // The view goes away (another page, the strip): nothing typed stays behind unsaved.
  try {
    saveAll();
  } catch (...) {
    console::printLine("Unsaved sections could not be saved for patient ID " + _patientId + ": " +
                       async::errorText(std::current_exception()));
  }
}

GrowingTextEdit* PatientView::editor(std::size_t index) const {
  // at() throws for an index of six or more. Before the first record this returns null.
  return _recordView ? _recordView->editors.at(index) : nullptr;
}

// switchTo runs before the patient is read, so the old sections are saved under the old id. For
// example, when the id goes from "a" to "b", a's edits are saved, its Record is dropped, and the
// loading page shows until b's data arrives.
void PatientView::refresh() {
  const std::string id = _ref->watch(selectedPatientIdProvider);
  console::printLine("building patient view 2 with id: " + id);
  if (id != _patientId) switchTo(id);
  const bool sessionHasPatient = _ref->watch(aISelectedPatientIdProvider).has_value();
  const auto value = _ref->watch(patientProvider(id));
  // when() takes the data case, then the error case, then the loading case.
  value.when([&](const Patient& patient) { showPatient(patient, sessionHasPatient); },
             [&](std::exception_ptr error) {
               showMessage(_message, QStringLiteral("Error: ") + errorInWords(error, "the patient view"));
             },
             [&] { _pages->setCurrentWidget(_loading); });
}

void PatientView::switchTo(std::string patientId) {
  // What was typed for the previous patient is saved to that patient; nothing of it carries over.
  saveAll();
  // The old record is hidden at once and deleted by the event loop. Clearing the pointer makes
  // editor() and isEditor() see no record.
  if (_recordView) {
    _recordView->hide();
    _recordView->deleteLater();
    _recordView = nullptr;
  }
  _record.reset();
  _deleted = false;
  // Both arrays are cleared so no loaded text or pending save of the old patient is compared
  // against the new one.
  _filled = {};
  _saving = {};
  _patientId = std::move(patientId);
  _pages->setCurrentWidget(_loading);
}

void PatientView::showMessage(QWidget* page, const QString& text) {
  _message->setText(text);
  _pages->setCurrentWidget(page);
}

void PatientView::showPatient(const Patient& patient, bool sessionHasPatient) {
  console::printLine("patient data loaded for patient view: " + _patientId);
  // A missing document arrives as the empty patient.
  if (patient.id() != _patientId) {
    _deleted = true;
    if (!_recordView) {
      showMessage(_message, QStringLiteral("This patient has been deleted."));
      return;
    }
    _recordView->setDeleted(true);
    _recordView->setSessionControls(sessionHasPatient, true);
    return;
  }
  const bool fresh = !_recordView;
  if (fresh) {
    _recordView = new Record(*this, _container);
    _pages->addWidget(_recordView);
  }
  _deleted = false;
  _recordView->setDeleted(false);
  _recordView->setIdentity(patient);
  _recordView->setSessionControls(sessionHasPatient, false);
  // Pending and failed saves are kept in a shared service, not in this view, so they survive a new
  // page for the same patient.
  const auto saves = _container->read(sectionSavesProvider);
  for (std::size_t index = 0; index < noteSections().size(); ++index) {
    const NoteSection& section = noteSections()[index];
    GrowingTextEdit* editor = _recordView->editors[index];
    const QString stored = QString::fromStdString(sectionText(patient, section));
    if (fresh) {
      // An edit that is not stored yet (saved by an earlier page of this patient, the save still
      // under way or failed) is shown in place of the stored text.
      if (const auto unsaved = saves->unsaved(_patientId, section.key)) _saving[index] = QString::fromStdString(*unsaved);
      editor->setPlainText(_saving[index].value_or(stored));
      // _filled holds the stored text, not the unsaved text shown, so saveSection still sees the
      // edit as a change and saves it again.
      _filled[index] = stored;
      continue;
    }
    const QString typed = editor->toPlainText();
    // A changed section ends the wait for a save of it: it came back, or another edit won. An
    // edit whose save failed is never replaced: it is still to be saved.
    if (stored != _filled[index] && !saves->failed(_patientId, section.key)) _saving[index].reset();
    // For example, an editor filled with "a" where the user typed "ab" and left has _saving "ab".
    // While the store still says "a", stored equals _filled, so typing is true and "ab" stays.
    // When "ab" comes back, _saving is reset, typing is false, and because typed equals stored
    // only the selection is cleared.
    const bool typing = typed != _filled[index] && (editor->hasFocus() || _saving[index] == typed);
    if (!typing) {
      // An editor is refilled only when its text differs, so an unchanged one keeps its cursor
      // position.
      if (typed != stored) {
        editor->setPlainText(stored);
      } else {
        QTextCursor cursor = editor->textCursor();
        cursor.clearSelection();
        editor->setTextCursor(cursor);
      }
    }
    _filled[index] = stored;
  }
  _record = patient;
  _pages->setCurrentWidget(_recordView);
}

void PatientView::saveSection(std::size_t index) {
  // Nothing is written before a record has arrived, for a deleted patient, or when no editors
  // exist.
  if (!_record || _deleted || !_recordView) return;
  const QString text = _recordView->editors[index]->toPlainText();
  const NoteSection& section = noteSections()[index];
  // An edit whose save failed is saved again at every occasion; the chat has been told of it.
  const bool told = text == _saving[index].value_or(_filled[index]);
  if (told && !_container->read(sectionSavesProvider)->failed(_patientId, section.key)) return;
  // _saving is set before the store starts, so a refresh arriving meanwhile treats the text as
  // pending.
  _saving[index] = text;
  const std::string value = text.toStdString();
  // The document first, then the chat; neither is awaited.
  async::startDetached(storeSection(_container, _patientId, section.key, value));
  if (!told) {
    async::startDetached(_container->read(aiRepositoryProvider)->updatePatientRecordSection(_patientId, section.key, value));
  }
}

// Static, with every argument copied, so it keeps running after the view is gone. A success
// reports nothing, and a failure is kept and shown after the try block.
QCoro::Task<void> PatientView::storeSection(std::shared_ptr<state::Container> container, std::string patientId,
                                            std::string sectionKey, std::string text) {
  std::exception_ptr failure;
  try {
    co_await container->read(sectionSavesProvider)->save(patientId, sectionKey, std::move(text));
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) co_return;
  // The editor keeps the text, and the note keys save it again before they insert the note.
  showProblem(container, "Your change to " + sectionName(noteSection(sectionKey)) + " was not saved (" +
                             async::errorText(failure) + "). It stays on screen and is saved again before the note is inserted.");
}

void PatientView::saveAll() {
  // Calls saveSection for all six indices, and that method decides per section whether anything is
  // written.
  for (std::size_t index = 0; index < _filled.size(); ++index) saveSection(index);
}

void PatientView::copyFullNote() {
  if (!_record || !_recordView) return;
  // The copy uses the editors' current texts, so edits not yet stored are on the clipboard too.
  saveAll();
  std::array<std::string, 6> texts;
  for (std::size_t index = 0; index < texts.size(); ++index) {
    texts[index] = _recordView->editors[index]->toPlainText().toStdString();
  }
  async::startDetached(copyToClipboard(_container, withSectionTexts(*_record, texts)));
}

// Without an enclosing scaffold this only logs. Checking visibility first means a repeated value
// does not toggle the overlay.
void PatientView::coverForScreenshot(bool taking) {
  OverlayNavScaffold* frame = OverlayNavScaffold::of(*this);
  if (taking) {
    console::printLine("taking picture, overlaying screen");
    if (frame && !frame->isOverlayVisible()) frame->showOverlay();
  } else {
    console::printLine("picture taken, hiding overlay");
    if (frame && frame->isOverlayVisible()) frame->hideOverlay();
  }
}

void PatientView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // When the view is shown in a different top-level window, the filter moves to that window so its
  // deactivation is still seen. The QPointer becomes null if the old window is destroyed.
  if (window() != _watchedWindow) {
    if (_watchedWindow) _watchedWindow->removeEventFilter(this);
    _watchedWindow = window();
    _watchedWindow->installEventFilter(this);
  }
}

bool PatientView::isEditor(const QObject* object) const {
  if (!_recordView) return false;
  const auto& editors = _recordView->editors;
  return std::find(editors.begin(), editors.end(), object) != editors.end();
}

// Serves three sources: the watched window, each editor, and the whole application while an editor
// has the focus. It always returns false, so every event still reaches its target.
bool PatientView::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::WindowDeactivate:
      // Losing the window (to the EMR, or to the strip) saves what was typed.
      if (watched == _watchedWindow) saveAll();
      break;
    case QEvent::FocusIn:
      // While an editor has the focus, a press anywhere else takes it away, as on a page.
      if (isEditor(watched)) qApp->installEventFilter(this);
      break;
    case QEvent::FocusOut:
      if (isEditor(watched)) qApp->removeEventFilter(this);
      break;
    case QEvent::MouseButtonPress: {
      auto* pressed = qobject_cast<QWidget*>(watched);
      QWidget* focused = QApplication::focusWidget();
      if (!pressed || !focused || !isEditor(focused)) break;
      // A press inside the focused editor or its children keeps the focus, and so does a press in
      // another window. clearFocus sends FocusOut, which saves the section and removes the
      // application filter.
      if (focused != pressed && !focused->isAncestorOf(pressed) && pressed->window() == window()) {
        focused->clearFocus();
      }
      break;
    }
    default:
      break;
  }
  return false;
}

}  // namespace zovra::app
