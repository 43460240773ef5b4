/*
 * Keeps one page widget in a margin-free vertical layout and rebuilds it whenever the router
 * publishes a different Page object; in-place updates keep the object and so the widget.
 */
#include "routing/router_view.h"

#include <QLabel>
#include <QVBoxLayout>

namespace zovra::routing {
namespace {

std::unique_ptr<QWidget> defaultErrorPage(const Page& page) {
  auto label = std::make_unique<QLabel>(QString::fromStdString(page.error().value_or("")));
  label->setObjectName("RoutingErrorPage");
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  return label;
}

}  // namespace

RouterView::RouterView(std::shared_ptr<Router> router, QWidget* parent, ErrorBuilder errorBuilder)
    : QWidget(parent),
      _router(std::move(router)),
      _errorBuilder(errorBuilder ? std::move(errorBuilder) : defaultErrorPage),
      _overlays(OverlayLayer::install(*this)) {
  // Dialogs opened on this view's layer become routes of the router's navigator.
  _overlays->setNavigator(_router->navigator());
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  _changes = _router->pageChanges().subscribe([this](const std::shared_ptr<Page>&) { showCurrentPage(); });
  // pageChanges reports on later turns, so the first page is shown directly; start on a router
  // that has already started does nothing.
  _router->start();
  showCurrentPage();
}

void RouterView::showCurrentPage() {
  const auto& page = _router->page();
  // The same Page object means an in-place update, which the existing widget handles.
  if (!page || page == _shown) return;
  _shown = page;
  std::unique_ptr<QWidget> widget;
  if (page->route() && page->route()->builder) {
    widget = page->route()->builder(page);
  } else if (page->error()) {
    // The error builder is used only for a page without a builder; a routed page without a builder
    // leaves no widget.
    widget = _errorBuilder(*page);
  }
  // The old widget is deleted before the new one is added to the layout.
  delete _pageWidget;
  _pageWidget = widget.release();
  if (_pageWidget) layout()->addWidget(_pageWidget);
}

}  // namespace zovra::routing
