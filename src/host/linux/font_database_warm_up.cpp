#include "host/linux/font_database_warm_up.h"

#include <QFontDatabase>
#include <QStringList>

namespace zovra::host {

// Qt's font database is shared by all threads and guarded by its own lock: a layout that needs
// it before the reading ends waits for it rather than reading the fonts a second time.
FontDatabaseWarmUp::FontDatabaseWarmUp() : _reading([] { QFontDatabase::families(); }) {}

}  // namespace zovra::host
