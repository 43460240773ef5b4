/*
 * Tests the Windows update hand-off. windowsPowerShellPath builds the interpreter's path from
 * SystemRoot, and windowsUpdateLaunch turns paths and values into a program, an argument list and
 * a working directory. applyUpdateScript returns the PowerShell script those arguments feed. The
 * launch must keep each value as one argument, with forward slashes turned into backslashes. The
 * script is only read as text: its param block must match the launch's switches in order, its
 * bytes must be ASCII, and its key commands must appear in a set order.
 */
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "app/services/update/apply_update_script.h"
#include "app/services/update/windows_update_launch.h"

namespace zovra::app {
namespace {

// A fixed 64-digit hex text, handed through unchanged as the -Sha256 value; nothing in these tests
// hashes anything with it.
const QString kSha256 = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";

TEST(WindowsUpdateLaunch, StartsPowerShellByItsFullPathWithEachValueOneArgument) {
  QProcessEnvironment environment;
  environment.insert("SystemRoot", "D:\\WINDOWS");
  // With SystemRoot set, the path is built under it; the next check shows an empty environment
  // falling back to the C:\Windows root.
  const QString powerShell = windowsPowerShellPath(environment);
  EXPECT_EQ(powerShell, "D:\\WINDOWS\\System32\\WindowsPowerShell\\v1.0\\powershell.exe");
  EXPECT_EQ(windowsPowerShellPath({}), "C:\\Windows\\System32\\WindowsPowerShell\\v1.0\\powershell.exe");

  // Blanks, quotes and an ampersand stay inside their argument: nothing is quoted or joined here.
  const WindowsUpdateLaunch launch = windowsUpdateLaunch(
      powerShell, "C:/Users/Ann \"A\"/AppData/Local/Temp/zovra_update_ab12/apply_update.ps1", "E:/Tools & More/Zovra",
      "C:/Users/Ann \"A\"/AppData/Local/Temp/zovra_update_ab12/update.zip", "zovra.exe", 4242, "0.3.8", kSha256);
  EXPECT_EQ(launch.program, powerShell);
  // Each value follows its switch as a separate list element, so no quoting is needed. The
  // script's path appears as the -File value, and its folder becomes the working directory.
  EXPECT_EQ(launch.arguments,
            (QStringList{"-NoProfile", "-ExecutionPolicy", "Bypass", "-WindowStyle", "Hidden", "-File",
                         "C:\\Users\\Ann \"A\"\\AppData\\Local\\Temp\\zovra_update_ab12\\apply_update.ps1", "-TargetDir",
                         "E:\\Tools & More\\Zovra", "-ZipPath",
                         "C:\\Users\\Ann \"A\"\\AppData\\Local\\Temp\\zovra_update_ab12\\update.zip", "-ExeName",
                         "zovra.exe", "-AppPid", "4242", "-ExpectedVersion", "0.3.8", "-Sha256", kSha256}));
  EXPECT_EQ(launch.workingDirectory, "C:\\Users\\Ann \"A\"\\AppData\\Local\\Temp\\zovra_update_ab12");
  // Joining with blanks and searching for cmd checks that the launch never goes through the
  // command interpreter.
  EXPECT_FALSE(launch.arguments.join(' ').contains("cmd", Qt::CaseInsensitive));
}

TEST(ApplyUpdateScript, DeclaresExactlyTheParametersTheLaunchPassesInTheirOrder) {
  const QString script = QString::fromLatin1(applyUpdateScript());
  // Whitespace between the parameters may vary, but names, types and order are fixed. AppPid is
  // typed [int], matching the decimal text the launch passes for it.
  const QRegularExpression parameterBlock(
      R"(param\(\s*\[string\]\$TargetDir,\s*\[string\]\$ZipPath,\s*\[string\]\$ExeName,\s*\[int\]\$AppPid,)"
      R"(\s*\[string\]\$ExpectedVersion,\s*\[string\]\$Sha256\s*\))");
  EXPECT_TRUE(parameterBlock.match(script).hasMatch());

  const WindowsUpdateLaunch launch =
      windowsUpdateLaunch("powershell.exe", "s.ps1", "t", "z.zip", "zovra.exe", 1, "0.3.8", kSha256);
  QStringList named;
  // Starting two past -File skips the script path, and stepping by two picks each switch while
  // skipping its value. With -File at 5 in this 19-element list, that reads positions 7, 9, 11,
  // 13, 15 and 17.
  for (qsizetype i = launch.arguments.indexOf("-File") + 2; i < launch.arguments.size(); i += 2) named << launch.arguments[i];
  EXPECT_EQ(named, (QStringList{"-TargetDir", "-ZipPath", "-ExeName", "-AppPid", "-ExpectedVersion", "-Sha256"}));
}

TEST(ApplyUpdateScript, IsAsciiSoEveryCodePageReadsItAlike) {
  // The cast makes any byte of 128 or more negative whether plain char is signed or not, so any
  // byte outside ASCII fails.
  for (const char c : applyUpdateScript()) EXPECT_GE(static_cast<signed char>(c), 0) << "non-ASCII byte in the script";
}

TEST(ApplyUpdateScript, LogsInTheUpdateLogLineFormatAndRestoresInsteadOfGoingOn) {
  const QByteArray script = applyUpdateScript();
  // The log file sits in TargetDir, and each line starts with a bracketed date and time and is
  // written as UTF-8.
  EXPECT_TRUE(script.contains("Join-Path $TargetDir 'portable_update.log'"));
  EXPECT_TRUE(script.contains("'[' + (Get-Date -Format 'yyyy-MM-dd HH:mm:ss') + '] ' + $Message"));
  EXPECT_TRUE(script.contains("-Encoding UTF8"));
  // A copy that fails for good puts the backup back and keeps the archive for another attempt.
  const qsizetype failure = script.indexOf("if (-not $copied) {");
  ASSERT_GE(failure, 0);
  // The slice runs from the if to the first newline, closing brace, newline sequence, the end of
  // that block. The archive path must be absent from it, so the zip is left in place for a later
  // attempt.
  const QByteArray failed = script.mid(failure, script.indexOf("\n}\n", failure) - failure);
  EXPECT_TRUE(failed.contains("Restore-Backup"));
  EXPECT_FALSE(failed.contains("$ZipPath"));
  EXPECT_TRUE(failed.contains("exit 1"));
}

// The script runs only on Windows; here its text is held to the order of its checks.
TEST(ApplyUpdateScript, ChecksTheArchiveBeforeUnpackingAndTheVersionBeforeTouchingTheApplication) {
  const QByteArray script = applyUpdateScript();
  // EXPECT rather than ASSERT, because ASSERT cannot be used in a lambda returning a value. A text
  // not found gives -1, which also shows up in the ordering checks.
  const auto at = [&script](const char* text) {
    const qsizetype position = script.indexOf(text);
    EXPECT_GE(position, 0) << text;
    return position;
  };
  const qsizetype hash = at("Get-FileHash -LiteralPath $ZipPath -Algorithm SHA256");
  const qsizetype hashRefused = at("if ([string]::IsNullOrEmpty($Sha256) -or $actualHash -ne $Sha256) {");
  const qsizetype unpack = at("Expand-Archive -LiteralPath $ZipPath");
  const qsizetype version = at("$exeFile.VersionInfo.ProductVersion");
  const qsizetype versionRefused = at("-cne (Get-Precedence $ExpectedVersion)) {");
  const qsizetype backup = at("Copy-Into $TargetDir $Backup");
  // The chain requires: hash computed, then refused if empty or unequal, then unpacked, then the
  // unpacked executable's version read and compared, and only then the backup of TargetDir. So
  // neither check can pass after the application folder has been touched.
  EXPECT_LT(hash, hashRefused);
  EXPECT_LT(hashRefused, unpack);
  EXPECT_LT(unpack, version);
  EXPECT_LT(version, versionRefused);
  EXPECT_LT(versionRefused, backup);
  EXPECT_FALSE(script.contains("WARNING:")) << "an archive without the executable is refused, not copied over";

  // Every refusal ends the script after starting the current version, the archive removed.
  const qsizetype stop = at("function Stop-Update([string]$Reason) {");
  // The function body is cut the same way at its closing brace. Removing the archive there means a
  // refused download is not reused, unlike the failed copy above.
  const QByteArray stopping = script.mid(stop, script.indexOf("\n}\n", stop) - stop);
  EXPECT_TRUE(stopping.contains("Remove-Item -LiteralPath $ZipPath"));
  EXPECT_TRUE(stopping.contains("Start-Application"));
  EXPECT_TRUE(stopping.contains("exit 1"));
  // Each refusal's block, up to its own closing brace, must call Stop-Update with a quoted reason
  // rather than carry on.
  for (const qsizetype refusal : {hashRefused, versionRefused}) {
    EXPECT_TRUE(script.mid(refusal, script.indexOf("\n}\n", refusal) - refusal).contains("Stop-Update \""));
  }
}

}  // namespace
}  // namespace zovra::app
