#include "routing/dialog_route.h"

#include <QPointer>

namespace zovra::routing {

std::uint64_t showDialog(const std::shared_ptr<Navigator>& navigator, QDialog& dialog, std::string name) {
  const auto id = navigator->pushDialog(std::move(name), [guard = QPointer<QDialog>(&dialog)] {
    if (guard) guard->reject();
  });
  QObject::connect(&dialog, &QDialog::finished, &dialog, [weak = std::weak_ptr<Navigator>(navigator), id] {
    if (auto living = weak.lock()) living->routeClosed(id);
  });
  dialog.open();
  return id;
}

}  // namespace zovra::routing
