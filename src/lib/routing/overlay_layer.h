#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QColor>
#include <QPoint>
#include <QPointer>
#include <QWidget>

namespace zovra::routing {

class Navigator;
class OverlayLayer;

// How an overlay sits on its layer.
struct OverlayOptions {
  enum class Placement {
    centred,  // in the middle of the layer, at the content's size hint (a dialog)
    at,       // its top-left corner at `position`, moved inside the layer where needed (a menu)
    fill,     // over the whole layer
  };
  Placement placement = Placement::centred;
  QPoint position;                  // for `at`, in the layer's coordinates
  QColor barrier = Qt::transparent; // painted over what lies below (a dialog's scrim)
  bool dismissible = true;          // an outside click and the Escape key close it
  int margin = 16;                  // the least distance between the content and the layer's edges
};

// One open overlay: the content with the barrier around it, covering the whole layer so that
// nothing below takes a click while it is open. A click on the barrier closes a dismissible
// overlay and goes no further.
class Overlay final : public QWidget {
 public:
  QWidget* content() const { return _content; }
  const OverlayOptions& options() const { return _options; }
  bool isClosed() const { return _closed; }

  // Closes it, once: it disappears at once and is deleted on a later turn.
  void close();
  // Runs once it is closed, however it was closed.
  void setOnClosed(std::function<void()> onClosed) { _onClosed = std::move(onClosed); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class OverlayLayer;
  Overlay(OverlayLayer& layer, std::unique_ptr<QWidget> content, OverlayOptions options);
  void place();

  OverlayLayer& _layer;
  QWidget* _content;
  OverlayOptions _options;
  bool _closed = false;
  std::function<void()> _leaveRoute;
  std::function<void()> _onClosed;
};

// The place where dialogs, menus and other popups appear inside a window, above everything
// else in its host widget: an in-window popup never takes the activation from the window, as a
// top-level dialog or menu would. It is invisible and lets every click through while nothing is
// open. When it has a navigator, every overlay opened on it is a route of that navigator, so
// that popping the navigator's routes closes them.
class OverlayLayer final : public QWidget {
 public:
  // Covers `host` from now on; a host has one layer.
  static OverlayLayer* install(QWidget& host);
  // The layer for a widget: the one of its nearest ancestor that has one, else one installed
  // on its window.
  static OverlayLayer* of(QWidget& widget);

  void setNavigator(std::weak_ptr<Navigator> navigator) { _navigator = std::move(navigator); }
  std::shared_ptr<Navigator> navigator() const { return _navigator.lock(); }

  // Opens `content` above the overlays already open; a route named `name` when the layer has
  // a navigator. The overlay belongs to the layer.
  Overlay* open(std::unique_ptr<QWidget> content, OverlayOptions options, std::string name);

  // The open overlays, the topmost last.
  std::vector<Overlay*> overlays() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit OverlayLayer(QWidget& host);
  friend class Overlay;
  void closed(Overlay* overlay);
  void follow();

  QWidget& _host;
  std::weak_ptr<Navigator> _navigator;
  std::vector<QPointer<Overlay>> _open;
};

}  // namespace zovra::routing
