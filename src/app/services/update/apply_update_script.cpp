/*
 * Embeds the portable-update PowerShell script as one raw string literal and hands out its bytes.
 * The script runs after the application exits. It waits for the process, checks the archive's
 * SHA-256 and unpacks it into a staging folder. It then checks the executable's version, backs up
 * the application folder and copies the payload over it with retries, restoring the backup when
 * every attempt fails, and finally starts the executable. Each check before the backup leaves the
 * application folder untouched, and each failure path still starts the executable when it exists.
 */
#include "app/services/update/apply_update_script.h"

namespace zovra::app {
namespace {

// The script waits at most 30 s for $AppPid, then always sleeps 2 s. An empty $Sha256 fails the
// check just as a mismatch does. tar.exe runs only when Expand-Archive throws, and its exit code
// decides success. The first $ExeName found anywhere under staging names the payload folder.
// Versions are compared case-sensitively up to the first '+', so "0.3.8+5" matches "0.3.8+7".
// Restore-Backup reads $Payload from script scope, so $Payload must be set before it runs; it
// deletes added files by their paths relative to that folder.
constexpr char kScript[] = R"ps1(# Applies a downloaded portable update of Zovra once the application has exited.
param(
    [string]$TargetDir,
    [string]$ZipPath,
    [string]$ExeName,
    [int]$AppPid,
    [string]$ExpectedVersion,
    [string]$Sha256
)

$LogFile = Join-Path $TargetDir 'portable_update.log'
$WorkDir = Split-Path -Parent $ZipPath
$Staging = Join-Path $WorkDir 'staging'
$Backup = Join-Path $WorkDir 'backup'
$Attempts = 15

function Write-Log([string]$Message) {
    $line = '[' + (Get-Date -Format 'yyyy-MM-dd HH:mm:ss') + '] ' + $Message
    try { Add-Content -LiteralPath $LogFile -Value $line -Encoding UTF8 } catch { }
}

function Remove-Quietly([string]$Path) {
    if (Test-Path -LiteralPath $Path) {
        Remove-Item -LiteralPath $Path -Recurse -Force -ErrorAction SilentlyContinue
    }
}

function Start-Application {
    $exePath = Join-Path $TargetDir $ExeName
    if (Test-Path -LiteralPath $exePath -PathType Leaf) {
        Write-Log "Relaunching application: $exePath"
        Start-Process -FilePath $exePath -WorkingDirectory $TargetDir
    } else {
        Write-Log "ERROR: The application is missing: $exePath"
    }
}

# Gives up before the application folder was touched: the current version starts again, and
# the application, finding that this version did not arrive, does not try it by itself again.
function Stop-Update([string]$Reason) {
    Write-Log "ERROR: $Reason; the current version is kept"
    Remove-Quietly $Staging
    Remove-Item -LiteralPath $ZipPath -Force -ErrorAction SilentlyContinue
    Start-Application
    exit 1
}

# A version without its build metadata: "0.3.8+5" is version 0.3.8.
function Get-Precedence([string]$Version) {
    return ($Version -split '\+', 2)[0].Trim()
}

# Copies every item of $From into $To, merging folders and replacing files.
function Copy-Into([string]$From, [string]$To, [string[]]$Except = @()) {
    Get-ChildItem -LiteralPath $From -Force |
        Where-Object { $Except -notcontains $_.Name } |
        Copy-Item -Destination $To -Recurse -Force -ErrorAction Stop
}

# Undoes a copy that failed part-way: what it added goes, what it replaced comes back.
function Restore-Backup {
    foreach ($file in Get-ChildItem -LiteralPath $Payload -Recurse -File -Force) {
        $relative = $file.FullName.Substring($Payload.Length).TrimStart('\')
        if (-not (Test-Path -LiteralPath (Join-Path $Backup $relative))) {
            Remove-Item -LiteralPath (Join-Path $TargetDir $relative) -Force -ErrorAction SilentlyContinue
        }
    }
    for ($attempt = 1; $attempt -le $Attempts; $attempt++) {
        try {
            Copy-Into $Backup $TargetDir @('portable_update.log')
            Write-Log "The previous version was restored (attempt $attempt)"
            return $true
        } catch {
            Write-Log "Restore attempt $attempt failed: $($_.Exception.Message)"
            Start-Sleep -Seconds 1
        }
    }
    Write-Log "ERROR: The previous version could not be restored; it is kept in $Backup"
    return $false
}

Write-Log "Updater started (PID $AppPid). Target: $TargetDir. Archive: $ZipPath"

try {
    $app = Get-Process -Id $AppPid -ErrorAction SilentlyContinue
    if ($app) {
        Write-Log "Waiting for process $AppPid to exit"
        $null = $app.WaitForExit(30000)
    }
} catch {
    Write-Log "Could not wait for process ${AppPid}: $($_.Exception.Message)"
}
Start-Sleep -Seconds 2

# The archive may have been replaced since the application verified its signature.
$actualHash = ''
try {
    $actualHash = (Get-FileHash -LiteralPath $ZipPath -Algorithm SHA256 -ErrorAction Stop).Hash
} catch {
    Write-Log "The archive could not be read: $($_.Exception.Message)"
}
if ([string]::IsNullOrEmpty($Sha256) -or $actualHash -ne $Sha256) {
    Stop-Update "The archive is not the one the application verified (SHA-256 $actualHash, expected $Sha256)"
}

Remove-Quietly $Staging
New-Item -ItemType Directory -Path $Staging -Force | Out-Null

Write-Log "Extracting $ZipPath to $Staging"
$extracted = $true
try {
    Expand-Archive -LiteralPath $ZipPath -DestinationPath $Staging -Force -ErrorAction Stop
} catch {
    Write-Log "Expand-Archive failed: $($_.Exception.Message). Falling back to tar"
    Remove-Quietly $Staging
    New-Item -ItemType Directory -Path $Staging -Force | Out-Null
    try {
        & (Join-Path $env:SystemRoot 'System32\tar.exe') -xf $ZipPath -C $Staging
        $extracted = ($LASTEXITCODE -eq 0)
    } catch {
        $extracted = $false
    }
}
if (-not $extracted) {
    Stop-Update "The archive could not be extracted"
}

$exeFile = Get-ChildItem -LiteralPath $Staging -Recurse -File -Force |
    Where-Object { $_.Name -eq $ExeName } | Select-Object -First 1
if (-not $exeFile) {
    Stop-Update "$ExeName is not in the archive, so its version cannot be checked"
}
$Payload = $exeFile.DirectoryName
Write-Log "Payload folder: $Payload"
$packageVersion = [string]$exeFile.VersionInfo.ProductVersion
if ((Get-Precedence $packageVersion) -cne (Get-Precedence $ExpectedVersion)) {
    Stop-Update "The archive holds version '$packageVersion', not $ExpectedVersion as the update feed announced"
}

Write-Log "Backing up $TargetDir to $Backup"
try {
    Remove-Quietly $Backup
    New-Item -ItemType Directory -Path $Backup -Force | Out-Null
    Copy-Into $TargetDir $Backup
} catch {
    Write-Log "ERROR: The backup failed: $($_.Exception.Message); the current version is kept"
    Remove-Quietly $Backup
    Remove-Quietly $Staging
    Start-Application
    exit 1
}

Write-Log "Copying $Payload to $TargetDir"
$copied = $false
for ($attempt = 1; $attempt -le $Attempts; $attempt++) {
    try {
        Copy-Into $Payload $TargetDir
        Write-Log "Copy succeeded on attempt $attempt"
        $copied = $true
        break
    } catch {
        Write-Log "Copy attempt $attempt failed: $($_.Exception.Message)"
        Start-Sleep -Seconds 1
    }
}
if (-not $copied) {
    Write-Log "ERROR: All $Attempts copy attempts failed; restoring the previous version and keeping the archive"
    if (Restore-Backup) { Remove-Quietly $Backup }
    Remove-Quietly $Staging
    Start-Application
    exit 1
}

$TargetName = Split-Path -Leaf $TargetDir
$ParentDir = Split-Path -Parent $TargetDir
if ($Payload -ne $Staging -and ((Split-Path -Leaf $Payload) -ieq $TargetName)) {
    foreach ($item in Get-ChildItem -LiteralPath $Staging -Force) {
        if ($item.FullName -ieq $Payload) { continue }
        try {
            Copy-Item -LiteralPath $item.FullName -Destination $ParentDir -Recurse -Force -ErrorAction Stop
            Write-Log "Copied $($item.Name) to $ParentDir"
        } catch {
            Write-Log "Could not copy $($item.Name) to ${ParentDir}: $($_.Exception.Message)"
        }
    }
    $nested = Join-Path $TargetDir $TargetName
    if (Test-Path -LiteralPath $nested -PathType Container) {
        Write-Log "Removing a nested copy: $nested"
        Remove-Quietly $nested
    }
    foreach ($file in Get-ChildItem -LiteralPath $Staging -File -Force) {
        $inTarget = Join-Path $TargetDir $file.Name
        $inParent = Join-Path $ParentDir $file.Name
        if ((Test-Path -LiteralPath $inTarget -PathType Leaf) -and (Test-Path -LiteralPath $inParent -PathType Leaf)) {
            Remove-Item -LiteralPath $inTarget -Force -ErrorAction SilentlyContinue
        }
    }
}

Remove-Quietly $Staging
Remove-Quietly $Backup
Remove-Item -LiteralPath $ZipPath -Force -ErrorAction SilentlyContinue

Start-Application
)ps1";

}  // namespace

// sizeof counts the literal's closing NUL, so subtracting one leaves just the script text, which
// ends with the newline before the closing delimiter. In the script, a failed copy keeps the
// archive, and the backup is deleted only when it was restored. Companion files go to the parent
// folder only when the payload is a subfolder whose name matches the target's, ignoring case.
// After that, a file present in both the target and the parent is removed from the target.
QByteArray applyUpdateScript() { return QByteArray(kScript, sizeof(kScript) - 1); }

}  // namespace zovra::app
