#pragma once

#include <functional>
#include <memory>

#include <QWidget>

#include "async/subscription.h"
#include "routing/overlay_layer.h"
#include "routing/router.h"

namespace zovra::routing {

// Shows the router's page: builds the page's widget with its route's builder when another
// page comes, and leaves updates of a page's parameters to the widget it built. Dialogs and
// menus opened from within it (routing::showDialog) appear on its overlay layer as routes of
// the router's navigator.
class RouterView final : public QWidget {
 public:
  using ErrorBuilder = std::function<std::unique_ptr<QWidget>(const Page&)>;

  explicit RouterView(std::shared_ptr<Router> router, QWidget* parent = nullptr, ErrorBuilder errorBuilder = {});

  QWidget* pageWidget() const { return _pageWidget; }
  OverlayLayer* overlayLayer() const { return _overlays; }
  const std::shared_ptr<Router>& router() const { return _router; }

 private:
  void showCurrentPage();

  std::shared_ptr<Router> _router;
  ErrorBuilder _errorBuilder;
  std::shared_ptr<Page> _shown;
  QWidget* _pageWidget = nullptr;
  OverlayLayer* _overlays;
  async::Subscription _changes;
};

}  // namespace zovra::routing
