/*
 * Builds the main application's root: a RootScope that keeps the state container alive, around the
 * hot-key layer, around a RouterBuilder. The builder makes its content from the watched router and
 * message-area key, and hands build() to its WidgetRef as the callback. The content is the
 * router's view in a layout, with the message area as an unmanaged child placed over its bottom
 * edge, all wrapped in a user-interaction recorder. The area is placed again on every resize of
 * the builder and whenever it shows or asks for a new layout.
 */
#include "app/router_builder.h"

#include <QEvent>
#include <QVBoxLayout>

#include "app/hot_key_layer.h"
#include "app/providers/app_router_provider.h"
#include "app/services/message_area_key_provider.h"
#include "app/widgets/message_area.h"
#include "app/widgets/theme.h"
#include "error_reporting/user_interaction_recorder.h"
#include "routing/router_view.h"

namespace zovra::app {
namespace {

constexpr int kMessageMargin = 12;

// Holds the root state container for as long as the application's view lives.
class RootScope final : public QWidget {
 public:
  RootScope(std::shared_ptr<state::Container> container, std::unique_ptr<QWidget> child)
      : _container(std::move(container)) {
    setObjectName(QStringLiteral("RootScope"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // release() hands the child to this widget through its layout, and the widget deletes it from
    // then on.
    layout->addWidget(child.release());
  }

  // The widgets go first: their providers' subscriptions end before the container does.
  ~RootScope() override {
    qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
  }

 private:
  std::shared_ptr<state::Container> _container;
};

void styleMessageArea(MessageArea& area) {
  const Theme& theme = Theme::current();
  // The usual colour pairing is swapped: onSurface fills the background and surface colours the
  // text.
  area.setStyleSheet(QStringLiteral("#MessageArea { background: %1; border-radius: 6px; }"
                                    "#MessageArea QLabel { color: %2; }")
                         .arg(theme.onSurface.name(), theme.surface.name()));
  area.setFont(textFont(TextStyle::body));
}

}  // namespace

RouterBuilder::RouterBuilder(std::shared_ptr<state::Container> container, QWidget* parent)
    : QWidget(parent), _ref(new state::WidgetRef(this, std::move(container), [this] { build(); })) {
  setObjectName(QStringLiteral("RouterBuilder"));
  // The window's own colour shows through where a screen draws nothing.
  setAttribute(Qt::WA_TranslucentBackground);
  setAutoFillBackground(false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  build();
}

void RouterBuilder::build() {
  const auto router = _ref->watch(appRouterProvider);
  const auto messageAreaKey = _ref->watch(messageAreaKeyProvider);
  // Nothing is rebuilt while the same router is shown and the key is still bound to this area.
  if (_routerView && _routerView->router() == router && _messageArea &&
      messageAreaKey->currentState().get() == _messageArea.data()) {
    return;
  }
  // _recorder is a QPointer, so this does nothing on the first build or when the recorder is
  // already gone.
  delete _recorder;
  auto content = std::make_unique<QWidget>();
  auto* layout = new QVBoxLayout(content.get());
  layout->setContentsMargins(0, 0, 0, 0);
  _routerView = new routing::RouterView(router);
  layout->addWidget(_routerView);
  // Parented to content but not added to its layout, so it floats over the router view and is
  // positioned only by placeMessageArea.
  _messageArea = new MessageArea(content.get());
  styleMessageArea(*_messageArea);
  // A message of its own height each time: placed again when it shows one.
  _messageArea->installEventFilter(this);
  messageAreaKey->bind(_messageArea.data());
  _recorder = new error_reporting::UserInteractionRecorder(std::move(content));
  this->layout()->addWidget(_recorder);
  placeMessageArea();
}

void RouterBuilder::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeMessageArea();
}

bool RouterBuilder::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _messageArea && (event->type() == QEvent::Show || event->type() == QEvent::LayoutRequest)) {
    placeMessageArea();
  }
  // Returns false so the area still receives the event.
  return false;
}

void RouterBuilder::placeMessageArea() {
  // A hidden area is placed when it shows: its height is its message's.
  if (!_messageArea || _messageArea->isHidden()) return;
  const int width = std::max(0, this->width() - 2 * kMessageMargin);
  // heightForWidth gives -1 for widgets without a width-dependent height, and the size hint is
  // used then. For example, with a builder 400 by 300 and a 40-high message, the area is 376 wide
  // at (12, 248).
  const int height = _messageArea->heightForWidth(width) > 0 ? _messageArea->heightForWidth(width)
                                                              : _messageArea->sizeHint().height();
  _messageArea->setGeometry(kMessageMargin, std::max(0, this->height() - height - kMessageMargin), width, height);
  // Raised so it draws above the router view it overlaps.
  _messageArea->raise();
}

std::unique_ptr<QWidget> buildApplicationRoot(std::shared_ptr<state::Container> container) {
  auto routerBuilder = std::make_unique<RouterBuilder>(container);
  return std::make_unique<RootScope>(container, hotKeyLayer(container, std::move(routerBuilder)));
}

}  // namespace zovra::app
