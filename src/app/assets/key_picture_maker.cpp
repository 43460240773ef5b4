// Draws the keyboard keys of the onboarding legend as PNG pictures at build time:
// key_picture_maker <output folder>. The pictures go into the application's resources.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace {

struct Key {
  const char* file;
  QString label;
  int labelSize;  // in pixels of the 144-pixel picture
};

// A key cap seen from above: a darker rim, a lighter dished top and the key's label.
QImage drawKey(const Key& key) {
  constexpr int kSide = 144;
  QImage image(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);

  const QRectF cap(6, 6, kSide - 12, kSide - 12);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0, 0, 0, 40));
  painter.drawRoundedRect(cap.translated(0, 4), 22, 22);

  QLinearGradient rim(cap.topLeft(), cap.bottomLeft());
  rim.setColorAt(0, QColor(0xd9, 0xdd, 0xe4));
  rim.setColorAt(1, QColor(0xa9, 0xb0, 0xbc));
  painter.setBrush(rim);
  painter.setPen(QPen(QColor(0x8e, 0x96, 0xa3), 2));
  painter.drawRoundedRect(cap, 22, 22);

  const QRectF top = cap.adjusted(13, 9, -13, -21);
  QLinearGradient face(top.topLeft(), top.bottomLeft());
  face.setColorAt(0, QColor(0xff, 0xff, 0xff));
  face.setColorAt(1, QColor(0xee, 0xf0, 0xf4));
  painter.setBrush(face);
  painter.setPen(QPen(QColor(0xc4, 0xca, 0xd3), 1.5));
  painter.drawRoundedRect(top, 16, 16);

  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(key.labelSize);
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(QColor(0x26, 0x2b, 0x33));
  painter.drawText(top, Qt::AlignCenter, key.label);
  return image;
}

}  // namespace

int main(int argc, char* argv[]) {
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: key_picture_maker <output folder>\n");
    return 2;
  }
  const QDir folder(QString::fromLocal8Bit(argv[1]));
  if (!QDir().mkpath(folder.path())) {
    std::fprintf(stderr, "key_picture_maker: cannot create %s\n", argv[1]);
    return 1;
  }
  const Key keys[] = {
      {"key-multiply.png", QStringLiteral("*"), 64}, {"key-minus.png", QStringLiteral("\u2212"), 60},
      {"key-slash.png", QStringLiteral("/"), 56},    {"key-f10.png", QStringLiteral("F10"), 44},
      {"key-f11.png", QStringLiteral("F11"), 44},    {"key-f12.png", QStringLiteral("F12"), 44},
      {"key-ctrl.png", QStringLiteral("Ctrl"), 38},
  };
  for (const Key& key : keys) {
    const QString path = folder.filePath(QString::fromLatin1(key.file));
    if (!drawKey(key).save(path, "PNG")) {
      std::fprintf(stderr, "key_picture_maker: cannot write %s\n", qPrintable(path));
      return 1;
    }
  }
  return 0;
}
