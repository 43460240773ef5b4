/*
 * Maps each Icon to a code point of the icon font and paints it, either as text in a widget or
 * into a pixmap. The font is added to Qt's font database once, by the first call that reaches
 * iconFamily, whether that is registerIconFont, iconFont or a paint. Every drawing path goes
 * through iconFont and iconGlyph, so all of them share one family name. IconView draws a single
 * glyph in a theme or fixed colour, and IconBadge draws one inside a faint circle of its colour.
 */
#include "app/widgets/icons.h"

#include <QFontDatabase>
#include <QPainter>

#include "console/console.h"

namespace zovra::app {
namespace {

const QString& iconFamily() {
  // A function-local static set by a lambda: the font is added on the first call only, and later
  // calls return the stored family name.
  static const QString family = [] {
    const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/MaterialIcons-Regular.ttf"));
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    // When the resource yields no family, the failure is printed once and a fixed family name is
    // used in its place for the rest of the run.
    if (families.isEmpty()) {
      console::printLine("The icon font could not be loaded from the application's resources");
      return QStringLiteral("Material Icons");
    }
    return families.front();
  }();
  return family;
}

// One code point per enumerator; the trailing comments give the font's own name where it differs
// from the enumerator.
char16_t codepoint(Icon icon) {
  switch (icon) {
    case Icon::lockPerson: return 0xf8f3;
    case Icon::lockClock: return 0xef57;
    case Icon::signIn: return 0xea77;
    case Icon::signOut: return 0xe9ba;
    case Icon::apple: return 0xea80;
    case Icon::dragHandle: return 0xe945;  // drag_indicator
    case Icon::computer: return 0xe30a;
    case Icon::sparkle: return 0xe65f;     // auto_awesome
    case Icon::medicalBag: return 0xf109;  // medical_services
    case Icon::camera: return 0xe412;      // photo_camera
    case Icon::documentScanner: return 0xe5fa;
    case Icon::checkMark: return 0xe86c;   // check_circle
    case Icon::repeat: return 0xe040;
    case Icon::documentEdit: return 0xe745;  // edit_note
    case Icon::clipboard: return 0xe14f;     // content_paste
    case Icon::wifiOff: return 0xe648;
    case Icon::settings: return 0xe8b8;
    case Icon::note: return 0xe06f;
    case Icon::info: return 0xe88e;
    case Icon::infoOutline: return 0xe88f;
    case Icon::developerMode: return 0xe1b0;
    case Icon::stop: return 0xe047;
    case Icon::restore: return 0xe8b3;
    case Icon::tabKey: return 0xe31c;
    case Icon::add: return 0xe145;
    case Icon::shortText: return 0xe261;
    case Icon::historyScroll: return 0xea3e;
    case Icon::checklist: return 0xe6b1;
    case Icon::standingPerson: return 0xe92c;
    case Icon::review: return 0xe560;
    case Icon::assignment: return 0xe85d;
    case Icon::document: return 0xe873;
    case Icon::globe: return 0xe80b;
    case Icon::openInNew: return 0xe89e;
    case Icon::errorReport: return 0xe160;
    case Icon::model: return 0xf0cf;
    case Icon::healthAndSafety: return 0xe1d5;
    case Icon::refresh: return 0xe5d5;
    case Icon::person: return 0xe7fd;
    case Icon::dropDown: return 0xe5c5;
    case Icon::close: return 0xe5cd;
    case Icon::check: return 0xe5ca;
    case Icon::microphone: return 0xe029;     // mic
    case Icon::microphoneOff: return 0xe02b;  // mic_off
    case Icon::autoDelete: return 0xea4c;
    case Icon::search: return 0xe8b6;
    case Icon::copy: return 0xe14d;           // content_copy
    case Icon::deleted: return 0xe92e;        // delete_outline
    case Icon::play: return 0xe037;           // play_arrow
    case Icon::systemUpdate: return 0xe8d7;  // system_update_alt
    case Icon::lock: return 0xe897;
    case Icon::error: return 0xe001;  // error_outline
    case Icon::clock: return 0xe8b5;        // schedule
    case Icon::history: return 0xe889;
    case Icon::starOutline: return 0xe83a;  // star_border
    case Icon::brokenImage: return 0xe3ad;
    case Icon::expandMore: return 0xe5cf;
    case Icon::expandLess: return 0xe5ce;
    case Icon::checkBox: return 0xe834;
    case Icon::checkBoxBlank: return 0xe835;  // check_box_outline_blank
  }
  // Reached only by a value that matches no case, such as one cast from an integer; it draws the
  // same glyph as Icon::close.
  return 0xe5cd;
}

void drawGlyph(QPainter& painter, const QRectF& box, Icon icon, int size, const QColor& color) {
  // Text antialiasing is set here because the glyph is drawn as text; other render hints stay as
  // the caller left them.
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setFont(iconFont(size));
  painter.setPen(color);
  painter.drawText(box, Qt::AlignCenter, iconGlyph(icon));
}

}  // namespace

void registerIconFont() { iconFamily(); }

// Each code point fits in one UTF-16 unit, so the glyph is a one-character string.
QString iconGlyph(Icon icon) { return QString(QChar(codepoint(icon))); }

QFont iconFont(int pixelSize) {
  QFont font(iconFamily());
  font.setPixelSize(pixelSize);
  // NoFontMerging stops Qt from taking a glyph the icon font lacks from another font, which would
  // show an unrelated character.
  font.setStyleStrategy(QFont::NoFontMerging);
  return font;
}

QPixmap iconPixmap(Icon icon, int size, const QColor& color, qreal devicePixelRatio) {
  // The pixmap holds size × ratio device pixels, while painting uses logical coordinates: size 24
  // at ratio 2 gives a 48×48 pixmap painted into a 24×24 box.
  QPixmap pixmap(QSize(size, size) * devicePixelRatio);
  pixmap.setDevicePixelRatio(devicePixelRatio);
  // Cleared to transparent first, because a new pixmap's contents are undefined and only the glyph
  // should show.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  drawGlyph(painter, QRectF(0, 0, size, size), icon, size, color);
  return pixmap;
}

IconView::IconView(Icon icon, int size, ThemeColor color, QWidget* parent)
    : QWidget(parent), _icon(icon), _size(size), _themeColor(color) {
  setFixedSize(size, size);
}

IconView::IconView(Icon icon, int size, QColor color, QWidget* parent)
    : QWidget(parent), _icon(icon), _size(size), _fixedColor(color) {
  setFixedSize(size, size);
}

void IconView::setIcon(Icon icon) {
  _icon = icon;
  update();
}

// A fixed colour wins when one was given. Otherwise the member pointer reads the theme colour at
// each paint, so a light/dark change is followed.
QColor IconView::color() const { return _fixedColor ? *_fixedColor : Theme::current().*_themeColor; }

void IconView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  drawGlyph(painter, rect(), _icon, _size, color());
}

IconBadge::IconBadge(Icon icon, int size, int iconSize, ThemeColor color, QWidget* parent)
    : QWidget(parent), _icon(icon), _iconSize(iconSize), _color(color) {
  setFixedSize(size, size);
}

void IconBadge::paintEvent(QPaintEvent*) {
  const QColor color = Theme::current().*_color;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(withAlpha(color, 0.25), 1.5));
  painter.setBrush(withAlpha(color, 0.10));
  // Inset by 2 px so that the 1.5 px outline is not cut at the widget's edge. The glyph is centred
  // in the whole rect at iconSize, independent of the circle.
  painter.drawEllipse(QRectF(rect()).adjusted(2, 2, -2, -2));
  drawGlyph(painter, rect(), _icon, _iconSize, color);
}

}  // namespace zovra::app
