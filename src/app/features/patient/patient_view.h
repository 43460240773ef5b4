#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>

#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include "app/models/patient.h"
#include "state/container.h"
#include "state/widget_ref.h"

class QLabel;
class QStackedLayout;

namespace zovra::app {

class Button;
class GrowingTextEdit;

// The pane of "/:patientId": the patient of selectedPatientIdProvider with the session's
// controls in its header, the six sections of the note as editable text and "Copy Full Note".
//
// The editors show the stored record, refilled on every live update, except an editor the user
// is typing in: its text is kept until it is saved. An edit whose save failed is never replaced:
// it stays, on later pages of the patient too, and is saved again at every occasion (the note
// keys save it before they insert the note). A section is saved (merge-written to the
// patient document, then told to the patient's chat) when its editor loses the focus, when the
// window is deactivated, when the view goes away or turns to another patient, and before a
// copy; only a text that differs from the stored one is saved, an absent section counting as
// empty. A patient deleted elsewhere is shown as such and nothing more is written for it.
// Everything it holds belongs to one patient: a change of patient starts afresh.
class PatientView final : public QWidget {
 public:
  explicit PatientView(std::shared_ptr<state::Container> container, QWidget* parent = nullptr);
  ~PatientView() override;

  // The editor of section `index` (in the order of noteSections()); none before a record came.
  GrowingTextEdit* editor(std::size_t index) const;
  const std::string& patientId() const { return _patientId; }
  bool isDeleted() const { return _deleted; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  class Record;

  void refresh();
  void switchTo(std::string patientId);
  void showPatient(const Patient& patient, bool sessionHasPatient);
  void showDeleted();
  void showMessage(QWidget* page, const QString& text);
  void saveSection(std::size_t index);
  // Saves the section's text to the record; when that fails the physician is told, the editor
  // keeps the text and it is saved again at the next occasion.
  static QCoro::Task<void> storeSection(std::shared_ptr<state::Container> container, std::string patientId,
                                        std::string sectionKey, std::string text);
  void saveAll();
  void copyFullNote();
  void coverForScreenshot(bool taking);
  bool isEditor(const QObject* object) const;

  std::shared_ptr<state::Container> _container;
  state::WidgetRef* _ref;
  std::string _patientId;
  std::optional<Patient> _record;
  bool _deleted = false;
  // What each editor was last filled with (the stored section), and the text last saved from it
  // while that save has not come back, or has failed.
  std::array<QString, 6> _filled;
  std::array<std::optional<QString>, 6> _saving;

  QStackedLayout* _pages;
  QWidget* _loading;
  QLabel* _message;
  Record* _recordView = nullptr;
  QPointer<QWidget> _watchedWindow;
};

}  // namespace zovra::app
