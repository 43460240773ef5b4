/*
 * Two session controls that hand their presses to the AI repository as detached tasks.
 * BeginActionButton wraps a themed Button whose label and icon depend on the compact form, and it
 * calls initialPress. CameraButton is a custom-painted 40-pixel round button that calls
 * handlePositiveButtonPress. It shows a centred spinner while aiIsPendingProvider is true, and it
 * tracks hover through its enter and leave events.
 */
#include "app/features/session/session_buttons.h"

#include <QPainter>
#include <QVBoxLayout>

#include "app/providers/ai_session_flags.h"
#include "app/scribe/ai_repository_provider.h"
#include "app/widgets/button.h"
#include "app/widgets/icons.h"
#include "app/widgets/spinner.h"
#include "async/detached.h"

namespace zovra::app {

// Compact gives "Start" with no icon, and the full form gives "Start AI Session" with the sparkle
// icon.
BeginActionButton::BeginActionButton(std::shared_ptr<state::Container> container, bool compact, QWidget* parent)
    : QWidget(parent),
      _container(std::move(container)),
      _button(new Button(compact ? QStringLiteral("Start") : QStringLiteral("Start AI Session"), Button::Kind::filled,
                         compact ? std::nullopt : std::optional(Icon::sparkle))) {
  setObjectName(QStringLiteral("BeginActionButton"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(_button);
  _button->setCompact(compact);
  _button->setObjectName(QStringLiteral("BeginActionButtonButton"));
  // The repository is read at click time, not watched, so the button never rebuilds. The press is
  // never disabled while the started task runs.
  QObject::connect(_button, &Button::clicked, this,
                   [this] { async::startDetached(_container->read(aiRepositoryProvider)->initialPress()); });
}

CameraButton::CameraButton(std::shared_ptr<state::Container> container, QWidget* parent)
    : QAbstractButton(parent),
      _ref(new state::WidgetRef(this, std::move(container), [this] { refresh(); })),
      _spinner(new Spinner(22, &Theme::primary, this)) {
  setObjectName(QStringLiteral("CameraButton"));
  setFixedSize(kSize, kSize);
  setCursor(Qt::PointingHandCursor);
  setToolTip(QStringLiteral("Send picture"));
  // The spinner passes clicks through, so the button stays pressable while a picture or start is
  // pending.
  _spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
  // Centres the 22-pixel spinner: (40 - 22) / 2 = 9 pixels from the left and top.
  _spinner->move((kSize - 22) / 2, (kSize - 22) / 2);
  connect(this, &QAbstractButton::clicked, this,
          [this] { async::startDetached(_ref->read(aiRepositoryProvider)->handlePositiveButtonPress()); });
  refresh();
}

void CameraButton::refresh() {
  _spinner->setVisible(_ref->watch(aiIsPendingProvider));
  update();
}

// isHidden reflects only the spinner's own visibility flag, so the answer holds even while the
// button itself is not shown.
bool CameraButton::showsSpinner() const { return !_spinner->isHidden(); }

void CameraButton::enterEvent(QEnterEvent* event) {
  _hovered = true;
  update();
  QAbstractButton::enterEvent(event);
}

void CameraButton::leaveEvent(QEvent* event) {
  _hovered = false;
  update();
  QAbstractButton::leaveEvent(event);
}

void CameraButton::paintEvent(QPaintEvent*) {
  const Theme& theme = Theme::current();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // A pressed button takes the pressed fill even when it is hovered.
  if (_hovered || isDown()) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(isDown() ? theme.pressed : theme.hover);
    painter.drawEllipse(QRectF(rect()));
  }
  // The spinner child draws itself, so the camera glyph is left out under it.
  if (showsSpinner()) return;
  painter.setFont(iconFont(24));
  painter.setPen(theme.primary);
  painter.drawText(rect(), Qt::AlignCenter, iconGlyph(Icon::camera));
}

}  // namespace zovra::app
