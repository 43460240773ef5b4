#pragma once

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QString>
#include <gtest/gtest.h>

// A desktop of its own for the product started as a process: XDG data and configuration
// folders under `root` in place of the user's and the system's, so that xdg-open, which prefers
// the desktop's default browser to BROWSER, finds no browser installed on the machine. With
// `browser`, that program is the only handler of web addresses. The data folder is
// `root`/data, where the product keeps its own files too.
namespace zovra::test_support {

inline void usePrivateDesktop(QProcessEnvironment& environment, const QString& root, const QString& browser = {}) {
  const QDir folder(root);
  const QString data = folder.filePath("data");
  const QString config = folder.filePath("config");
  const QString systemData = folder.filePath("system/data");
  const QString systemConfig = folder.filePath("system/config");
  for (const QString& path : {data + "/applications", config, systemData, systemConfig}) {
    if (!QDir().mkpath(path)) ADD_FAILURE() << "cannot make " << path.toStdString();
  }
  const auto write = [](const QString& path, const QByteArray& content) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) {
      ADD_FAILURE() << "cannot write " << path.toStdString() << ": " << file.errorString().toStdString();
    }
  };
  if (!browser.isEmpty()) {
    // xdg-open splits Exec at spaces and honours no quotes.
    EXPECT_FALSE(browser.contains(' ')) << browser.toStdString();
    write(data + "/applications/test-browser.desktop",
              "[Desktop Entry]\nType=Application\nName=Test browser\nNoDisplay=true\nExec=" + browser.toUtf8() +
                  " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;text/html;\n");
    write(config + "/mimeapps.list",
              "[Default Applications]\nx-scheme-handler/http=test-browser.desktop\n"
              "x-scheme-handler/https=test-browser.desktop\ntext/html=test-browser.desktop\n");
  }
  environment.insert("XDG_DATA_HOME", data);
  environment.insert("XDG_CONFIG_HOME", config);
  environment.insert("XDG_DATA_DIRS", systemData);
  environment.insert("XDG_CONFIG_DIRS", systemConfig);
  // A desktop session's own opener (gio, kde-open) would keep lists of its own.
  for (const char* name : {"XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                           "GNOME_DESKTOP_SESSION_ID"}) {
    environment.remove(QString::fromLatin1(name));
  }
}

}  // namespace zovra::test_support
