#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QSize>

// A second X client that reads what the server really holds for a window and acts on it as
// a user, a window manager, a taskbar or another application would. Xlib stays in its .cpp.
class X11Probe {
 public:
  using Window = unsigned long;

  struct MotifHints {
    unsigned long flags = 0;
    unsigned long functions = 0;
    unsigned long decorations = 0;
  };

  X11Probe();
  ~X11Probe();
  X11Probe(const X11Probe&) = delete;
  X11Probe& operator=(const X11Probe&) = delete;

  bool windowManagerRunning();
  QRect geometry(Window window);
  QRect rootGeometry();
  bool viewable(Window window);
  std::vector<std::string> netWmState(Window window);
  bool hasNetWmState(Window window, const std::string& state);
  std::optional<MotifHints> motifHints(Window window);
  std::vector<long> frameExtents(Window window);
  std::optional<QSize> minimumSize(Window window);
  // Whether the keyboard focus is in the window (or its frame); never when it is on nothing.
  bool hasFocus(Window window);
  // The window's ancestor that is a child of the root: the frame under a reparenting window manager.
  Window topLevelAncestor(Window window);
  // Whether `upper`'s top-level ancestor is stacked above `lower`'s.
  bool stackedAbove(Window upper, Window lower);
  QColor pixel(QPoint rootPosition);

  // As a window manager's close button does.
  void requestClose(Window window);
  // As a taskbar does.
  void requestIconify(Window window);
  // As a window manager's key binding or a pager does, through the window manager.
  void requestNetWmState(Window window, const std::string& state, bool on);
  // As another client moving or resizing the window without asking its owner.
  void configure(Window window, QRect geometry);
  // A plain window of this client, filled with one colour.
  Window createWindow(QRect geometry, QColor color);
  // A panel along the bottom (or top) edge that reserves `height` pixels of the screen.
  Window createBottomPanel(int height) { return createPanel(false, height); }
  Window createTopPanel(int height) { return createPanel(true, height); }
  void destroyWindow(Window window);
  void focus(Window window);

  void movePointer(QPoint rootPosition);
  // The primary button unless another is named (3: the secondary one).
  void pressButton(unsigned button = 1);
  void releaseButton(unsigned button = 1);
  void sync();

 private:
  unsigned long atom(const char* name);
  std::vector<unsigned long> property(Window window, const char* name, unsigned long type);
  Window createPanel(bool top, int height);
  void sendToRoot(Window window, const char* messageType, std::vector<long> data);

  struct _XDisplay* _display;
};
