#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace zovra::plugins {

struct FrameExtents {
  int left = 0;
  int right = 0;
  int top = 0;
  int bottom = 0;
  bool any() const { return left || right || top || bottom; }
};

// What the X server holds for the application's top-level window, and the few requests on it
// that Qt does not make. Reads are round trips on Qt's own connection, so they also see every
// request Qt made before them. Off X11 (offscreen tests) nothing is known and nothing is sent.
class X11Window {
 public:
  // The widget's native window; it must have been created.
  explicit X11Window(const QWidget& topLevel);

  static bool available();
  // A window manager announces itself through _NET_SUPPORTING_WM_CHECK.
  static bool windowManagerRunning();
  static bool pointerButtonDown();
  static std::optional<QPoint> pointerPosition();
  // Returns once the server has handled every request made so far.
  static void sync();
  // Whether the keyboard focus is in one of these windows (or in a window inside one).
  static bool focusWithin(const std::vector<std::uint64_t>& windows);

  bool viewable() const;
  bool unmapped() const;
  // Not managed by a window manager: it has let go of the window (ICCCM WM_STATE), or never had it.
  bool withdrawn() const;
  // The content area in root coordinates, in device pixels.
  std::optional<QRect> geometry() const;
  std::optional<QSize> minimumSize() const;
  std::optional<FrameExtents> frameExtents() const;
  bool hasState(const char* stateAtom) const;
  // Asks the window manager through a client message while it manages the window; otherwise
  // writes _NET_WM_STATE itself, as a client does for a window that is not managed. Whether it
  // asked or wrote anything: an unmanaged window may hold the state already.
  bool setState(const char* stateAtom, bool on) const;
  void takeInputFocus() const;
  // Whether the keyboard focus is in this window; a window manager's keyboard grab leaves it there.
  bool hasInputFocus() const;
  // Asks the window manager, as a pager would, to focus the topmost other window it manages;
  // with no such window (or no window manager) the focus goes to nothing.
  void giveFocusAway() const;

 private:
  std::uint32_t _id;
  // Qt has not shown the widget, or has hidden it: the window is unmapped for every request
  // made after that, and asking the server would only cost a round trip.
  bool _hidden;
};

}  // namespace zovra::plugins
