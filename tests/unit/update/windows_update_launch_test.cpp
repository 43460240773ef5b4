#include <QRegularExpression>
#include <gtest/gtest.h>

#include "app/services/update/apply_update_script.h"
#include "app/services/update/windows_update_launch.h"

namespace zovra::app {
namespace {

TEST(WindowsUpdateLaunch, StartsPowerShellByItsFullPathWithEachValueOneArgument) {
  QProcessEnvironment environment;
  environment.insert("SystemRoot", "D:\\WINDOWS");
  const QString powerShell = windowsPowerShellPath(environment);
  EXPECT_EQ(powerShell, "D:\\WINDOWS\\System32\\WindowsPowerShell\\v1.0\\powershell.exe");
  EXPECT_EQ(windowsPowerShellPath({}), "C:\\Windows\\System32\\WindowsPowerShell\\v1.0\\powershell.exe");

  // Blanks, quotes and an ampersand stay inside their argument: nothing is quoted or joined here.
  const WindowsUpdateLaunch launch = windowsUpdateLaunch(
      powerShell, "C:/Users/Ann \"A\"/AppData/Local/Temp/zovra_update_ab12/apply_update.ps1", "E:/Tools & More/Zovra",
      "C:/Users/Ann \"A\"/AppData/Local/Temp/zovra_update_ab12/update.zip", "zovra.exe", 4242);
  EXPECT_EQ(launch.program, powerShell);
  EXPECT_EQ(launch.arguments,
            (QStringList{"-NoProfile", "-ExecutionPolicy", "Bypass", "-WindowStyle", "Hidden", "-File",
                         "C:\\Users\\Ann \"A\"\\AppData\\Local\\Temp\\zovra_update_ab12\\apply_update.ps1", "-TargetDir",
                         "E:\\Tools & More\\Zovra", "-ZipPath",
                         "C:\\Users\\Ann \"A\"\\AppData\\Local\\Temp\\zovra_update_ab12\\update.zip", "-ExeName",
                         "zovra.exe", "-AppPid", "4242"}));
  EXPECT_EQ(launch.workingDirectory, "C:\\Users\\Ann \"A\"\\AppData\\Local\\Temp\\zovra_update_ab12");
  EXPECT_FALSE(launch.arguments.join(' ').contains("cmd", Qt::CaseInsensitive));
}

TEST(ApplyUpdateScript, DeclaresExactlyTheParametersTheLaunchPassesInTheirOrder) {
  const QString script = QString::fromLatin1(applyUpdateScript());
  const QRegularExpression parameterBlock(R"(param\(\s*\[string\]\$TargetDir,\s*\[string\]\$ZipPath,\s*\[string\]\$ExeName,\s*\[int\]\$AppPid\s*\))");
  EXPECT_TRUE(parameterBlock.match(script).hasMatch());

  const WindowsUpdateLaunch launch = windowsUpdateLaunch("powershell.exe", "s.ps1", "t", "z.zip", "zovra.exe", 1);
  QStringList named;
  for (qsizetype i = launch.arguments.indexOf("-File") + 2; i < launch.arguments.size(); i += 2) named << launch.arguments[i];
  EXPECT_EQ(named, (QStringList{"-TargetDir", "-ZipPath", "-ExeName", "-AppPid"}));
}

TEST(ApplyUpdateScript, IsAsciiSoEveryCodePageReadsItAlike) {
  for (const char c : applyUpdateScript()) EXPECT_GE(static_cast<signed char>(c), 0) << "non-ASCII byte in the script";
}

TEST(ApplyUpdateScript, LogsInTheUpdateLogLineFormatAndRestoresInsteadOfGoingOn) {
  const QByteArray script = applyUpdateScript();
  EXPECT_TRUE(script.contains("Join-Path $TargetDir 'portable_update.log'"));
  EXPECT_TRUE(script.contains("'[' + (Get-Date -Format 'yyyy-MM-dd HH:mm:ss') + '] ' + $Message"));
  EXPECT_TRUE(script.contains("-Encoding UTF8"));
  // A copy that fails for good puts the backup back and keeps the archive for another attempt.
  const qsizetype failure = script.indexOf("if (-not $copied) {");
  ASSERT_GE(failure, 0);
  const QByteArray failed = script.mid(failure, script.indexOf("\n}\n", failure) - failure);
  EXPECT_TRUE(failed.contains("Restore-Backup"));
  EXPECT_FALSE(failed.contains("$ZipPath"));
  EXPECT_TRUE(failed.contains("exit 1"));
}

}  // namespace
}  // namespace zovra::app
