/*
 * Sets the names that per-user paths are built from, and keeps exceptions from crossing the event
 * loop.
 */
#include "host/linux/host_application.h"

#include "engine/view_errors.h"

namespace zovra::host {

HostApplication::HostApplication(int& argc, char** argv) : QApplication(argc, argv) {
  setOrganizationName(QStringLiteral("com.zovra"));
  setApplicationName(QStringLiteral("zovra"));
  setApplicationVersion(QStringLiteral(ZOVRA_VERSION_TEXT));
}

bool HostApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    ui::reportViewError(std::current_exception());
    // The event counts as unhandled once its handler has thrown.
    return false;
  }
}

}  // namespace zovra::host
