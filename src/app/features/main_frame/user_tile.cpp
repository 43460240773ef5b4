/*
 * Shows the signed-in user's state and rebuilds it each time the watched user info changes. The
 * WidgetRef calls rebuild, which swaps the inner widget for one showing the photo and name, an
 * error, or a spinner, depending on the watched value. The inner widget ignores the mouse, so
 * presses reach the tile: a left click opens the settings dialog, and the hover highlight is drawn
 * by paintEvent.
 */
#include "app/features/main_frame/user_tile.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>

#include "app/features/main_frame/main_frame_slots.h"
#include "app/providers/user_info_provider.h"
#include "app/widgets/error_in_words.h"
#include "app/widgets/icons.h"
#include "app/widgets/labels.h"
#include "app/widgets/network_avatar.h"
#include "app/widgets/spinner.h"

namespace zovra::app {
namespace {

constexpr int kAvatarSize = 24;  // radius 12

}  // namespace

UserTile::UserTile(std::shared_ptr<state::Container> container, bool compact, QWidget* parent)
    : QWidget(parent), _ref(new state::WidgetRef(this, std::move(container), [this] { rebuild(); })), _compact(compact) {
  setObjectName(QStringLiteral("UserTile"));
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
  setMinimumWidth(kAvatarSize + 8);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(compact ? 4 : 8, 4, compact ? 4 : 8, 4);
  rebuild();
}

void UserTile::rebuild() {
  // On the first build _content is null and deleting it does nothing. Later, the old content is
  // deleted, which removes it from the layout.
  delete _content;
  // The tooltip is the content's: a cut name or error text puts its whole here.
  setToolTip(QString());
  _content = new QWidget;
  // Clicks pass through the content to the tile, which handles the release.
  _content->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* line = new QHBoxLayout(_content);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(10);
  const auto user = _ref->watch(userInfoProvider);
  user.when(
      [&](const UserModel& record) {
        auto* avatar = new NetworkAvatar(kAvatarSize);
        avatar->setObjectName(QStringLiteral("UserAvatar"));
        // A record without a photo gives an empty address.
        avatar->setAddress(QString::fromStdString(record.photoURL().value_or("")));
        line->addWidget(avatar);
        if (!_compact) {
          auto* name = new ElidedLabel(QString::fromStdString(record.name()), textFont(TextStyle::body, true));
          name->setObjectName(QStringLiteral("UserName"));
          line->addWidget(name, 1);
        }
      },
      [&](std::exception_ptr error) {
        line->addWidget(new IconView(Icon::error, kAvatarSize, &Theme::error));
        const QString text = QStringLiteral("Error: ") + errorInWords(error, "the user tile");
        // A compact tile has no room for the error text, so the text goes into the tooltip, which
        // the next rebuild clears.
        if (_compact) {
          setToolTip(text);
          return;
        }
        auto* label = new ElidedLabel(text, textFont(TextStyle::body), &Theme::error);
        label->setObjectName(QStringLiteral("UserError"));
        line->addWidget(label, 1);
      },
      [&] {
        line->addWidget(new Spinner(kAvatarSize));
        if (!_compact) {
          auto* text = new ElidedLabel(QStringLiteral("Loading user..."), textFont(TextStyle::body), &Theme::secondaryText);
          text->setObjectName(QStringLiteral("UserLoading"));
          line->addWidget(text, 1);
        }
      });
  // In compact mode the avatar or icon sits centred in the narrow tile.
  if (_compact) line->setAlignment(Qt::AlignCenter);
  layout()->addWidget(_content);
}

void UserTile::mouseReleaseEvent(QMouseEvent* event) {
  // A release outside the tile, after dragging off it, opens nothing.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    _ref->read(settingsDialogOpenerProvider)(*this, _ref->container());
  }
}

void UserTile::enterEvent(QEnterEvent* event) {
  _hovered = true;
  update();
  QWidget::enterEvent(event);
}

void UserTile::leaveEvent(QEvent* event) {
  _hovered = false;
  update();
  QWidget::leaveEvent(event);
}

void UserTile::paintEvent(QPaintEvent*) {
  // Nothing is drawn while the pointer is away; the content's own widgets draw over the highlight.
  if (!_hovered) return;
  paintHoverHighlight(*this, QRectF(rect()), 8);
}

}  // namespace zovra::app
