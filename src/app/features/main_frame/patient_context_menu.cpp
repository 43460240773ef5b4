/*
 * Builds a popup with two entries for one patient. Each entry is a row with an icon and two lines
 * of text, and it paints a hover highlight only while the mouse is over it. The toggle entry
 * reacts to a tap and the delete entry to a double tap. Each announces through the snackbar, goes
 * to "/0" and starts the repository change detached, without waiting for it. The popup is reached
 * from the handlers through a shared QPointer, which is null before the popup is assigned and
 * after the overlay is destroyed.
 */
#include "app/features/main_frame/patient_context_menu.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "app/providers/app_router_provider.h"
#include "app/repositories/firebase_storage_repository.h"
#include "app/services/snackbar_message_provider.h"
#include "app/widgets/gestures.h"
#include "app/widgets/icons.h"
#include "app/widgets/labels.h"
#include "app/widgets/overlays.h"
#include "async/detached.h"
#include "console/console.h"

namespace zovra::app {
namespace {

// One entry: what a click does on the first line, the patient's name below it.
class ContextMenuEntry final : public QWidget {
 public:
  ContextMenuEntry(const QString& action, const QString& name, Icon icon, ThemeColor color) {
    // Hover generates paint events as the mouse enters and leaves, which paintEvent needs to show
    // and clear the highlight.
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setMinimumWidth(220);
    setMaximumWidth(320);
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(12, 8, 14, 8);
    line->setSpacing(12);
    auto* glyph = new IconView(icon, 20, color);
    // The icon and the text let mouse events through, so presses land on the entry itself, where
    // the tap recognizer is attached.
    glyph->setAttribute(Qt::WA_TransparentForMouseEvents);
    line->addWidget(glyph, 0, Qt::AlignTop);
    auto* text = new QWidget;
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* lines = new QVBoxLayout(text);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(2);
    auto* first = new ThemedLabel(action, textFont(TextStyle::body, true), color);
    auto* second = new ElidedLabel(name, textFont(TextStyle::body), &Theme::secondaryText);
    lines->addWidget(first);
    lines->addWidget(second);
    line->addWidget(text, 1);
    // Screen readers get both lines as one name, the action first.
    setAccessibleName(action + QLatin1Char('\n') + name);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!underMouse()) return;
    paintHoverHighlight(*this, QRectF(rect()).adjusted(2, 1, -2, -1), 6);
  }
};

void showMessage(const std::shared_ptr<state::Container>& container, const std::string& message) {
  container->read(snackbarMessageProvider)->setMessage(message);
}

// Nobody waits for the change: a failure is printed here rather than left to the last-resort
// handler, which would restart the application over a flag the physician can set again.
QCoro::Task<void> setCompleted(std::shared_ptr<FirebaseStorageRepository> repository, std::string id, bool completed) {
  try {
    // The call that makes the task is inside the try as well, so an error raised while starting
    // the change is caught just like one raised while awaiting it.
    QCoro::Task<void> change = completed ? repository->completePatient(id) : repository->uncompletePatient(id);
    co_await std::move(change);
  } catch (...) {
    console::printLine(std::string(completed ? "Failed to mark complete patient " : "Failed to mark incomplete patient ") +
                       id + ": " + async::errorText(std::current_exception()));
  }
}

}  // namespace

routing::Overlay* openPatientContextMenu(QWidget& from, QPoint globalPosition, const Patient& patient,
                                         std::shared_ptr<state::Container> container) {
  // The handlers run after this function returns, so they capture copies of these values rather
  // than the `patient` reference.
  const std::string id = patient.id();
  const std::string name = patient.name();
  const bool completed = patient.completed();
  auto content = std::make_unique<QWidget>();
  content->setObjectName(QStringLiteral("PatientContextMenu"));
  auto* column = new QVBoxLayout(content.get());
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  auto* toggle = new ContextMenuEntry(completed ? QStringLiteral("Click to mark incomplete") : QStringLiteral("Click to mark complete"),
                               QString::fromStdString(name), completed ? Icon::repeat : Icon::checkMark, &Theme::onSurface);
  toggle->setObjectName(QStringLiteral("CompleteEntry"));
  auto* remove = new ContextMenuEntry(QStringLiteral("Double click to delete"), QString::fromStdString(name), Icon::deleted,
                               &Theme::error);
  remove->setObjectName(QStringLiteral("DeleteEntry"));
  column->addWidget(toggle);
  column->addWidget(remove);

  // The pointer is shared before the handlers are made and is filled only after showPopup returns,
  // so each handler sees the popup through its copy of the same shared_ptr.
  auto menu = std::make_shared<QPointer<routing::Overlay>>();
  TapRecognizer::attach(*toggle)->setOnTap([menu, container, id, name, completed] {
    // For an open patient (completed false) this announces "Marking complete for patient: " and
    // the name, then passes true to setCompleted.
    showMessage(container, std::string(completed ? "Marking incomplete" : "Marking complete") + " for patient: " + name);
    if (*menu) (*menu)->close();
    container->read(appRouterProvider)->go("/0");
    // The change runs detached; any failure is printed by setCompleted.
    async::startDetached(setCompleted(container->read(storageRepositoryProvider), id, !completed));
  });
  TapRecognizer::attach(*remove)->setOnDoubleTap([menu, container, id, name] {
    // Closed first: the menu is gone before anything else happens, so it cannot delete twice.
    if (!*menu || (*menu)->isClosed()) return;
    (*menu)->close();
    // The announcement and the navigation come before the deletion starts, as in the toggle.
    showMessage(container, "Deleting patient: " + name);
    container->read(appRouterProvider)->go("/0");
    async::startDetached(container->read(storageRepositoryProvider)->deletePatient(id));
  });
  // A long press on the delete entry only prints the patient's id to the console.
  LongPress::attach(*remove, [id](QPoint, Qt::MouseButton) { console::printLine("Long pressed on " + id); });
  *menu = showPopup(from, globalPosition, std::move(content), "patient-menu");
  return *menu;
}

}  // namespace zovra::app
