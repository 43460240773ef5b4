#pragma once

#include <QFrame>
#include <QVBoxLayout>
#include <QWidget>

#include "app/widgets/theme.h"

class QPainter;
class QScrollArea;

namespace zovra::app {

// How a raised surface is drawn: its corners, the room its shadow takes around it, how dark the
// shadow is at most (a share of the theme's shadow colour) and how opaque its outline is in the
// light theme.
struct RaisedLook {
  qreal radius;
  int shadow;
  float shade;
  double outline;
};

// Paints a raised surface within `area`, less the room of its shadow: the shadow in layers of
// growing size and fading colour, mostly below it, then the surface with its outline.
void paintRaisedSurface(QPainter& painter, const QRect& area, const RaisedLook& look);

// A raised surface with rounded corners and a soft shadow, holding a column of content. Its
// width follows its parent up to `maximumWidth`; its height is what its content needs at that
// width when it is placed with a vertical alignment (or between stretches).
class Card final : public QFrame {
 public:
  explicit Card(int maximumWidth = QWIDGETSIZE_MAX, QWidget* parent = nullptr);

  // The column the card's content goes into (padding 32, spacing 12).
  QVBoxLayout* column() const { return _column; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QVBoxLayout* _column;
};

// A widget filled with one colour of the theme: the background of a screen.
class Backdrop final : public QWidget {
 public:
  explicit Backdrop(ThemeColor color = &Theme::background, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ThemeColor _color;
};

// A flat box with rounded corners in one colour of the theme (the second surface colour by
// default), to group a few controls inside a card.
class Panel final : public QWidget {
 public:
  explicit Panel(ThemeColor color = &Theme::surfaceVariant, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ThemeColor _color;
};

// `content` in the middle of a new widget, at most its own maximum width and 24 from the edges.
QWidget* centered(QWidget* content);

// `content` in a vertical scroll area without a frame or background of its own, with a thin
// scroll bar; `content` keeps the area's width.
QScrollArea* scrollable(QWidget* content);

// A thin horizontal line in the theme's divider colour.
QWidget* divider();

}  // namespace zovra::app
