/*
 * Implements the strip's session button. Its look follows the pending flag and whether the session
 * holds a patient, and its clicks forward to the AI repository. refresh is the WidgetRef callback
 * and also runs once at construction; it swaps the centered child only when the look changes. A
 * left click stops or starts depending on the recording flag. A right click starts on the patient
 * given by setStripPatient. A right long press stops processing and suppresses that press's
 * right-click release.
 */
#include "app/features/mini_app/strip_session_button.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>

#include "app/features/session/recording_avatar.h"
#include "app/providers/ai_session_flags.h"
#include "app/scribe/ai_repository_provider.h"
#include "app/widgets/gestures.h"
#include "app/widgets/icons.h"
#include "app/widgets/spinner.h"
#include "async/detached.h"

namespace zovra::app {

StripSessionButton::StripSessionButton(std::shared_ptr<state::Container> container, QWidget* parent)
    : QWidget(parent), _ref(new state::WidgetRef(this, std::move(container), [this] { refresh(); })) {
  setObjectName(QStringLiteral("SessionButton"));
  setFixedSize(kDiameter, kDiameter);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  DelayedTooltip::attach(*this, QStringLiteral("click to start new, right click to start this patient"),
                         kTooltipDelay, DelayedTooltip::Placement::above);
  LongPress::attach(*this, [this](QPoint, Qt::MouseButton) { secondaryLongPress(); }, Qt::RightButton);
  refresh();
}

void StripSessionButton::refresh() {
  const bool pending = _ref->watch(aiIsPendingProvider);
  const bool sessionHoldsPatient = _ref->watch(aISelectedPatientIdProvider).has_value();
  // Pending wins over the patient: the spinner shows during a pending start even when a patient is
  // held.
  _look = pending ? Look::progress : sessionHoldsPatient ? Look::recording : Look::start;
  // An unchanged look keeps the existing child, so a running spinner or avatar is not rebuilt on
  // every provider change.
  if (_shown == _look) return;
  _shown = _look;
  // The old child is deleted before its replacement is added, so the layout holds only one.
  delete _content;
  switch (_look) {
    case Look::progress: _content = new Spinner(24, &Theme::primary); break;
    case Look::start: _content = new IconView(Icon::starOutline, 28, &Theme::primary); break;
    case Look::recording: _content = new RecordingAvatar(_ref->container()); break;
  }
  // The child ignores the mouse, so clicks and hover belong to the button.
  _content->setAttribute(Qt::WA_TransparentForMouseEvents);
  layout()->addWidget(_content);
  layout()->setAlignment(_content, Qt::AlignCenter);
}

void StripSessionButton::paintEvent(QPaintEvent*) {
  if (!underMouse()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(Theme::current().hover);
  painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

// Taking the press keeps it from moving the window and brings its release here.
void StripSessionButton::mousePressEvent(QMouseEvent* event) {
  // The long-press flag is reset at every right press, so only the press that actually fired the
  // long press skips its click.
  if (event->button() == Qt::RightButton) _longPressed = false;
  event->accept();
}

void StripSessionButton::mouseReleaseEvent(QMouseEvent* event) {
  // A release outside the button does nothing, for either button.
  if (!rect().contains(event->position().toPoint())) return;
  if (event->button() == Qt::LeftButton) click();
  // A press held long enough was the long press, not a click.
  if (event->button() == Qt::RightButton && !_longPressed) secondaryClick();
}

void StripSessionButton::click() {
  auto repository = _ref->read(aiRepositoryProvider);
  if (_ref->read(aiIsRecordingProvider)) {
    async::startDetached(repository->handleNegativeButtonPress());
  } else {
    async::startDetached(repository->handlePositiveButtonPress());
  }
}

void StripSessionButton::secondaryClick() {
  // Nothing happens when a session already holds a patient or the strip has no patient.
  if (_ref->read(aISelectedPatientIdProvider) || !_stripPatient) return;
  async::startDetached(_ref->read(aiRepositoryProvider)->startSelectedPatient(*_stripPatient));
}

void StripSessionButton::secondaryLongPress() {
  _longPressed = true;
  async::startDetached(_ref->read(aiRepositoryProvider)->stopProcessing());
}

}  // namespace zovra::app
