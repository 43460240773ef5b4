#pragma once

#include <QByteArray>

namespace zovra::app {

// The name of the script that applies a portable update on Windows, written beside the archive.
inline constexpr const char* kApplyUpdateScriptName = "apply_update.ps1";

// The PowerShell script (ASCII, so that Windows PowerShell reads it alike in every code page).
// Parameters -TargetDir, -ZipPath, -ExeName, -AppPid. Once the application has exited it
// unpacks the archive into "staging" beside it, finds the folder holding the executable,
// copies it over the application folder with a backup of that folder, which it restores when
// the copy fails, places the package's companion files beside the application folder, and
// starts the executable. It reports only through "portable_update.log" in the target folder.
QByteArray applyUpdateScript();

}  // namespace zovra::app
