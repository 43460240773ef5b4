#pragma once

#include <QString>

namespace zovra::app {

// The per-user data folder, named after the company and the product
// (~/.local/share/com.zovra/zovra on Linux): the device preferences, the log files and the
// crash files of the native crash handler live there.
QString userDataFolder();

// The rotating log file's folder, "logs" in the data folder.
QString logFolder();

// The native crash handler's folder, "crashes" in the data folder.
QString crashFolder();

}  // namespace zovra::app
