#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QPoint>
#include <QString>
#include <QWidget>

#include "app/widgets/icons.h"
#include "routing/overlay_layer.h"

namespace zovra::app {

// Dialogs and popup menus of the application. They live inside the main window (a top-level
// dialog or menu would take the activation from it, and in main mode that shrinks it to the
// strip), close on a click outside them or on Escape, and are routes of the root navigator
// when opened from within the router's view, so that popping to the first route closes them
// all. See routing/overlay_layer.h.

// Opens `content` in the middle of the window on a rounded surface above a dimming scrim.
// Close it with Overlay::close (its buttons' handlers do), an outside click or Escape.
routing::Overlay* showDialog(QWidget& from, std::unique_ptr<QWidget> content, std::string name);

struct MenuEntry {
  QString label;
  std::function<void()> action;
  std::optional<Icon> icon = std::nullopt;
  bool checked = false;      // shows a check mark: the chosen entry of a drop-down
  bool destructive = false;  // in the error colour
};

// Opens a menu of `entries` with its top-left corner at `globalPosition` (moved inside the
// window where needed). Choosing an entry closes the menu, then runs the entry's action.
routing::Overlay* showPopupMenu(QWidget& from, QPoint globalPosition, std::vector<MenuEntry> entries,
                                std::string name);

// Opens `content` on a menu's surface with its top-left corner at `globalPosition` (moved inside
// the window where needed), for menus whose entries are more than a line of text. The content
// closes it with Overlay::close; an outside click and Escape close it too.
routing::Overlay* showPopup(QWidget& from, QPoint globalPosition, std::unique_ptr<QWidget> content, std::string name);

// A layer over `target` (often a whole screen) that blocks its input while something runs:
// a scrim with a spinner and an optional line of text. Not a route: it stays until its owner
// removes it, whatever the navigator does. Deleting it removes it.
class CoveringOverlay final : public QWidget {
 public:
  explicit CoveringOverlay(QWidget& target, const QString& text = {});

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QWidget& _target;
};

// A compact drop-down inside a box with a light grey border and rounded corners: it shows the
// chosen entry (or `placeholder` when none is chosen) and opens its entries as a popup menu.
class DropDown final : public QWidget {
 public:
  explicit DropDown(QStringList entries, QString placeholder = {}, QWidget* parent = nullptr);

  // -1 chooses none.
  void setCurrentIndex(int index);
  int currentIndex() const { return _current; }
  QString currentText() const;
  const QStringList& entries() const { return _entries; }
  // Called with the entry the user chose, also when it is the one shown.
  void setOnChosen(std::function<void(int index)> onChosen) { _onChosen = std::move(onChosen); }
  // Opens the entries, as a click does.
  routing::Overlay* open();

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QStringList _entries;
  QString _placeholder;
  int _current = -1;
  bool _hovered = false;
  std::function<void(int)> _onChosen;
};

}  // namespace zovra::app
