/*
 * Builds the hot-key legend: a heading and one row per entry of kLines. Each row holds a bold
 * label, an optional ctrl picture and plus sign, the action's key picture from the numpad or F-key
 * column, and an optional trailing note. fill rebuilds everything from _numpad; it runs at
 * construction and on each real change through setNumpad. lines reads the rows back as text, using
 * each picture's accessible name in place of its image.
 */
#include "app/features/onboarding/key_legend.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

#include "app/widgets/clear_layout.h"
#include "app/widgets/labels.h"

namespace zovra::app {
namespace {

constexpr int kKeySize = 38;

// One action of the legend. after is an empty string when there is no trailing note, and fill
// tests only its first character.
struct Line {
  const char* label;
  bool ctrl;
  const char* numpadKey;
  const char* functionKey;
  const char* after;
};

const Line kLines[] = {
    {"Start/Send Picture: ", false, "multiply", "f12", ""},
    {"Start on Current Patient: ", true, "multiply", "f12", ""},
    {"Finish/Stop Recording: ", false, "minus", "f11", ""},
    {"Cancel/Force Stop: ", true, "minus", "f11", " (if started on patient in error) "},
    {"Insert Note into ED Template: ", false, "slash", "f10", ""},
    {"Paste Whole Note: ", true, "slash", "f10", ""},
};

QLabel* keyPicture(const QString& key) {
  auto* picture = new QLabel;
  const QString asset = QStringLiteral(":/assets/keys/key-%1.png").arg(key);
  QPixmap pixmap(asset);
  // The pixel ratio scales any asset height to 38 logical pixels; a 76-pixel image, for example,
  // gets ratio 2.
  pixmap.setDevicePixelRatio(static_cast<qreal>(pixmap.height()) / kKeySize);
  picture->setPixmap(pixmap);
  picture->setFixedSize(kKeySize, kKeySize);
  picture->setObjectName(QStringLiteral("key-") + key);
  picture->setAccessibleName(QStringLiteral("[key-%1]").arg(key));
  return picture;
}

}  // namespace

KeyLegend::KeyLegend(bool numpad, QWidget* parent) : QWidget(parent), _numpad(numpad) {
  setObjectName(QStringLiteral("KeyLegend"));
  setFixedWidth(500);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  _heading = new ThemedLabel(QString(), textFont(TextStyle::subtitle, true));
  column->addWidget(_heading);
  _lines = new QVBoxLayout;
  _lines->setSpacing(4);
  column->addLayout(_lines);
  fill();
}

void KeyLegend::setNumpad(bool numpad) {
  // An unchanged value returns early, so the rows are not rebuilt for nothing.
  if (numpad == _numpad) return;
  _numpad = numpad;
  fill();
}

void KeyLegend::fill() {
  _heading->setText(_numpad ? QStringLiteral("Numpad Enabled") : QStringLiteral("Numpad Disabled"));
  // The old rows are cleared first, so each fill leaves exactly one row per entry of kLines.
  clearLayout(_lines);
  for (const Line& line : kLines) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("LegendLine"));
    auto* items = new QHBoxLayout(row);
    items->setContentsMargins(0, 0, 0, 0);
    items->setSpacing(2);
    items->addWidget(new ThemedLabel(QString::fromLatin1(line.label), textFont(TextStyle::body, true)));
    if (line.ctrl) {
      items->addWidget(keyPicture(QStringLiteral("ctrl")));
      items->addWidget(new ThemedLabel(QStringLiteral(" + "), textFont(TextStyle::body)));
    }
    items->addWidget(keyPicture(QString::fromLatin1(_numpad ? line.numpadKey : line.functionKey)));
    if (*line.after) {
      items->addWidget(new ThemedLabel(QString::fromLatin1(line.after), textFont(TextStyle::body), &Theme::secondaryText));
    }
    items->addStretch();
    _lines->addWidget(row);
  }
}

QStringList KeyLegend::lines() const {
  QStringList texts;
  for (int index = 0; index < _lines->count(); ++index) {
    QWidget* row = _lines->itemAt(index)->widget();
    QString text;
    for (QObject* child : row->children()) {
      // Children come in the order they were parented, which is their order in the row, so the
      // text reads left to right; the row's layout is skipped because it is not a QLabel.
      if (auto* label = qobject_cast<QLabel*>(child)) text += label->pixmap().isNull() ? label->text() : label->accessibleName();
    }
    texts << text;
  }
  return texts;
}

}  // namespace zovra::app
