#include "host/linux/start_up_warm_up.h"

#include <dlfcn.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QStringList>

namespace zovra::host {
namespace {

// The libraries stay loaded, as Qt keeps its plugins: Qt's own loading then finds them loaded.
void loadNetworkInformationPlugins() {
  for (const QString& folder : QCoreApplication::libraryPaths()) {
    const QDir plugins(folder + QStringLiteral("/networkinformation"));
    for (const QString& name : plugins.entryList({QStringLiteral("*.so")}, QDir::Files)) {
      dlopen(QFile::encodeName(plugins.filePath(name)).constData(), RTLD_LAZY | RTLD_LOCAL);
    }
  }
}

}  // namespace

// Qt's font database and the bus connection are shared by all threads and guarded by their own
// locks: a layout or the accessibility bridge that needs one before its work here ends waits
// for it rather than doing it a second time.
StartUpWarmUp::StartUpWarmUp()
    : _working([] {
        QFontDatabase::families();
        QDBusConnection::sessionBus();
        loadNetworkInformationPlugins();
      }) {}

}  // namespace zovra::host
