#pragma once

#include <memory>

#include <QPointer>
#include <QWidget>

#include "app/widgets/message_area.h"
#include "routing/router_view.h"
#include "state/container.h"
#include "state/widget_ref.h"

namespace zovra::app {

// The root view of the main application: the router's view with the message area that
// snackbar messages reach (bound to messageAreaKeyProvider) floating at its bottom, on a
// transparent background, inside the error reporter's recorder of clicks.
class RouterBuilder final : public QWidget {
 public:
  explicit RouterBuilder(std::shared_ptr<state::Container> container, QWidget* parent = nullptr);

  routing::RouterView* routerView() const { return _routerView; }
  MessageArea* messageArea() const { return _messageArea; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void build();
  void placeMessageArea();

  state::WidgetRef* _ref;
  QPointer<QWidget> _recorder;
  QPointer<routing::RouterView> _routerView;
  QPointer<MessageArea> _messageArea;
};

// The root of the main application: the root state container around the hot-key layer around
// RouterBuilder. The container lives as long as the returned view.
std::unique_ptr<QWidget> buildApplicationRoot(std::shared_ptr<state::Container> container);

}  // namespace zovra::app
