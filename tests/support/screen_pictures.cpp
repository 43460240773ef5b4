/*
 * Saves widget renders as PNG files in a screens folder beside the test binary and judges whether
 * a picture holds visible content.
 */
#include "support/screen_pictures.h"

#include <map>

#include <QCoreApplication>
#include <QDir>
#include <QTest>

namespace zovra::test_support {

QImage saveScreen(QWidget& widget, const std::string& name) {
  if (!widget.isVisible()) widget.show();
  // Handling events and waiting briefly lets layout and painting finish before the grab.
  QCoreApplication::processEvents();
  QTest::qWait(30);
  const QImage picture = widget.grab().toImage();
  savePicture(picture, name);
  return picture;
}

void savePicture(const QImage& picture, const std::string& name) {
  const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screens");
  QDir().mkpath(folder);
  picture.save(folder + QLatin1Char('/') + QString::fromStdString(name) + QStringLiteral(".png"));
}

bool showsSomething(const QImage& picture) {
  if (picture.isNull()) return false;
  std::map<QRgb, qint64> counts;
  const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < rgb.height(); ++y) {
    for (int x = 0; x < rgb.width(); ++x) ++counts[rgb.pixel(x, y)];
  }
  qint64 largest = 0;
  for (const auto& [colour, count] : counts) largest = std::max(largest, count);
  const qint64 total = static_cast<qint64>(rgb.width()) * rgb.height();
  // For 100 by 100 pixels, total*999/1000 is 9990: the picture needs more than eight colours, and
  // the commonest may cover at most 9989 pixels.
  return counts.size() > 8 && largest < total * 999 / 1000;
}

}  // namespace zovra::test_support
