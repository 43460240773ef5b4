#pragma once

#include <optional>

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include "app/widgets/theme.h"

namespace zovra::app {

// The icons the screens show, by role. Each is a glyph of the Material Design icon font
// (Debian's fonts-material-design-icons-iconfont, carried in the application's resources).
enum class Icon {
  lockPerson,       // sign-in screen
  lockClock,        // pending approval
  signIn,
  signOut,
  apple,
  dragHandle,
  computer,
  sparkle,
  medicalBag,
  camera,
  documentScanner,
  checkMark,
  repeat,
  documentEdit,
  clipboard,
  wifiOff,
  settings,         // the gear
  note,
  info,
  infoOutline,
  developerMode,
  stop,
  restore,
  tabKey,           // keyboard_tab
  add,
  shortText,
  historyScroll,    // history_edu
  checklist,
  standingPerson,   // accessibility_new
  review,           // rate_review
  assignment,
  document,         // description
  globe,            // public
  openInNew,
  errorReport,      // report
  model,            // model_training
  healthAndSafety,
  refresh,
  person,
  dropDown,
  close,
  check,
  microphone,
  microphoneOff,   // crossed out
  autoDelete,
  search,
  copy,
  deleted,
  play,
  systemUpdate,
  lock,
  error,
  clock,          // a task waiting for its turn
  history,        // the task list when nothing is under way
  starOutline,    // the strip's session button with no session
  brokenImage,    // a picture that cannot be shown
  expandMore,
  expandLess,
  checkBox,
  checkBoxBlank,
};

// Adds the icon font to Qt's font database, once. Called before the first view: adding a font
// drops every font Qt has set up so far, and the first icon painted would otherwise add it in
// the middle of the first paint, which then sets up its text fonts twice.
void registerIconFont();
// The glyph of `icon` in the icon font.
QString iconGlyph(Icon icon);
// The icon font at `pixelSize`; loads it from the resources on first use.
QFont iconFont(int pixelSize);
// `icon` drawn at `size` logical pixels in `color`, sharp on a display of `devicePixelRatio`.
QPixmap iconPixmap(Icon icon, int size, const QColor& color, qreal devicePixelRatio = 1.0);

// One icon as a widget of a fixed square size, in a colour of the theme (following light and
// dark) or a fixed one.
class IconView final : public QWidget {
 public:
  IconView(Icon icon, int size, ThemeColor color, QWidget* parent = nullptr);
  IconView(Icon icon, int size, QColor color, QWidget* parent = nullptr);

  Icon icon() const { return _icon; }
  void setIcon(Icon icon);
  QColor color() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Icon _icon;
  int _size;
  ThemeColor _themeColor = nullptr;
  std::optional<QColor> _fixedColor;
};

// An icon in a faint circle of its colour: the emblem at the top of a stand-alone screen.
class IconBadge final : public QWidget {
 public:
  IconBadge(Icon icon, int size, int iconSize, ThemeColor color, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Icon _icon;
  int _iconSize;
  ThemeColor _color;
};

}  // namespace zovra::app
