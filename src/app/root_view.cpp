/*
 * Builds a placeholder widget: a centred title label in a vertical layout owned by the returned
 * widget.
 */
#include "app/root_view.h"

#include <QLabel>
#include <QVBoxLayout>

namespace zovra::app {

std::unique_ptr<QWidget> buildRootView() {
  auto root = std::make_unique<QWidget>();
  root->setObjectName("RootView");
  auto* layout = new QVBoxLayout(root.get());
  auto* title = new QLabel("Zovra");
  title->setAlignment(Qt::AlignCenter);
  layout->addWidget(title);
  return root;
}

}  // namespace zovra::app
