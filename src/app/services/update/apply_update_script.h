#pragma once

#include <QByteArray>

namespace zovra::app {

// The name of the script that applies a portable update on Windows, written beside the archive.
inline constexpr const char* kApplyUpdateScriptName = "apply_update.ps1";

// The PowerShell script (ASCII, so that Windows PowerShell reads it alike in every code page).
// Parameters -TargetDir, -ZipPath, -ExeName, -AppPid, -ExpectedVersion, -Sha256. Once the
// application has exited it checks that the archive's SHA-256 is still the one given, unpacks
// it into "staging" beside it, finds the folder holding the executable and checks that the
// executable's product version is the one expected (else, and when the executable is missing,
// it starts the current version again without touching it), copies the folder over the
// application folder with a backup of that folder, which it restores when the copy fails,
// places the package's companion files beside the application folder, and starts the
// executable. It reports only through "portable_update.log" in the target folder.
QByteArray applyUpdateScript();

}  // namespace zovra::app
