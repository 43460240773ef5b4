#pragma once

#include <string>
#include <vector>

#include <QByteArray>
#include <QString>

namespace zovra::testing {

// One entry of a zip package made at test time: a file (with its permission bits), a folder,
// or a link to `linkTarget`. Names are written exactly as given, "../" and all.
struct ZipEntry {
  std::string name{};
  QByteArray content{};
  int mode = 0644;
  std::string linkTarget{};
  bool folder = false;
};

// The package's bytes, written by libarchive's zip writer.
QByteArray zipPackage(const std::vector<ZipEntry>& entries);

}  // namespace zovra::testing
