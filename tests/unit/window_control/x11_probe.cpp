/*
 * Opens its own connection to the X server named by DISPLAY and wraps Xlib. Readers fetch window
 * properties, geometry, map state, focus and the root's stacking order; actors send client
 * messages, fake pointer input through XTest, and create, map and destroy windows. Most actors end
 * with XSync or XFlush so the request has left, or been handled by, the server before the test
 * goes on. atom and property underlie most readers, and topLevelAncestor maps a client window to
 * its frame for the focus and stacking checks.
 */
#include "x11_probe.h"

#include <algorithm>
#include <stdexcept>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace {

// Packs the channels as 0xRRGGBB, so QColor(250, 200, 0) gives 0xFAC800; pixel() unpacks the same
// layout.
unsigned long rgb(QColor color) {
  return (static_cast<unsigned long>(color.red()) << 16) | (static_cast<unsigned long>(color.green()) << 8) |
         static_cast<unsigned long>(color.blue());
}

}  // namespace

X11Probe::X11Probe() : _display(XOpenDisplay(nullptr)) {
  if (!_display) throw std::runtime_error("X11Probe: cannot open the display named by DISPLAY");
}

X11Probe::~X11Probe() { XCloseDisplay(_display); }

unsigned long X11Probe::atom(const char* name) { return XInternAtom(_display, name, False); }

std::vector<unsigned long> X11Probe::property(Window window, const char* name, unsigned long type) {
  Atom actualType = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  // Asks for at most 1024 32-bit items of the given type without deleting the property; anything
  // past that is left unread.
  if (XGetWindowProperty(_display, window, atom(name), 0, 1024, False, type, &actualType, &format, &count, &remaining,
                         &data) != Success ||
      !data) {
    return {};
  }
  std::vector<unsigned long> values;
  // Only 32-bit items are kept, so a failed call, an absent property or one of 8 or 16 bits all
  // read as empty, which callers take as not set.
  if (format == 32) {
    // Xlib hands 32-bit items back as longs.
    const auto* items = reinterpret_cast<const unsigned long*>(data);
    values.assign(items, items + count);
  }
  XFree(data);
  return values;
}

bool X11Probe::windowManagerRunning() {
  // The EWMH check window: a compliant window manager sets this on the root while it runs.
  return !property(DefaultRootWindow(_display), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty();
}

QRect X11Probe::geometry(Window window) {
  ::Window root = 0;
  ::Window child = 0;
  int x = 0;
  int y = 0;
  unsigned int width = 0;
  unsigned int height = 0;
  unsigned int border = 0;
  unsigned int depth = 0;
  XGetGeometry(_display, window, &root, &x, &y, &width, &height, &border, &depth);
  // XGetGeometry gives the position inside the parent, which under a reparenting window manager is
  // the frame, so the origin is translated to root coordinates; the size excludes the border.
  XTranslateCoordinates(_display, window, root, 0, 0, &x, &y, &child);
  return QRect(x, y, static_cast<int>(width), static_cast<int>(height));
}

QRect X11Probe::rootGeometry() { return geometry(DefaultRootWindow(_display)); }

bool X11Probe::viewable(Window window) {
  XWindowAttributes attributes{};
  // IsViewable needs the window and all its ancestors mapped, so an iconified window, or one whose
  // frame is unmapped, is not viewable.
  return XGetWindowAttributes(_display, window, &attributes) && attributes.map_state == IsViewable;
}

std::vector<std::string> X11Probe::netWmState(Window window) {
  std::vector<std::string> names;
  for (unsigned long state : property(window, "_NET_WM_STATE", XA_ATOM)) {
    char* name = XGetAtomName(_display, state);
    names.emplace_back(name ? name : "");
    XFree(name);
  }
  return names;
}

bool X11Probe::hasNetWmState(Window window, const std::string& state) {
  const auto states = netWmState(window);
  return std::find(states.begin(), states.end(), state) != states.end();
}

std::optional<X11Probe::MotifHints> X11Probe::motifHints(Window window) {
  const auto hints = property(window, "_MOTIF_WM_HINTS", atom("_MOTIF_WM_HINTS"));
  // The first three items are flags, functions and decorations; fewer means the hints are absent.
  if (hints.size() < 3) return std::nullopt;
  return MotifHints{hints[0], hints[1], hints[2]};
}

std::vector<long> X11Probe::frameExtents(Window window) {
  const auto values = property(window, "_NET_FRAME_EXTENTS", XA_CARDINAL);
  return std::vector<long>(values.begin(), values.end());
}

std::optional<QSize> X11Probe::minimumSize(Window window) {
  XSizeHints hints{};
  long supplied = 0;
  if (!XGetWMNormalHints(_display, window, &hints, &supplied) || !(hints.flags & PMinSize)) return std::nullopt;
  return QSize(hints.min_width, hints.min_height);
}

bool X11Probe::hasFocus(Window window) {
  ::Window focused = 0;
  int revert = 0;
  XGetInputFocus(_display, &focused, &revert);
  if (focused == None || focused == PointerRoot) return false;
  // Comparing top-level ancestors counts focus on the frame or on any window inside it.
  return topLevelAncestor(focused) == topLevelAncestor(window);
}

X11Probe::Window X11Probe::topLevelAncestor(Window window) {
  ::Window current = window;
  for (;;) {
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(_display, current, &root, &parent, &children, &count)) return 0;
    if (children) XFree(children);
    // The root has parent 0, so asking for the root returns the root itself.
    if (parent == root || parent == 0) return current;
    current = parent;
  }
}

bool X11Probe::stackedAbove(Window upper, Window lower) {
  const ::Window upperTop = topLevelAncestor(upper);
  const ::Window lowerTop = topLevelAncestor(lower);
  ::Window root = 0;
  ::Window parent = 0;
  ::Window* children = nullptr;
  unsigned int count = 0;
  XQueryTree(_display, DefaultRootWindow(_display), &root, &parent, &children, &count);
  // Bottom to top.
  const std::vector<::Window> stack(children, children + count);
  if (children) XFree(children);
  const auto upperAt = std::find(stack.begin(), stack.end(), upperTop);
  const auto lowerAt = std::find(stack.begin(), stack.end(), lowerTop);
  // A higher index means higher in the stack; a window not among the root's children is never
  // above or below anything.
  return upperAt != stack.end() && lowerAt != stack.end() && upperAt > lowerAt;
}

QColor X11Probe::pixel(QPoint rootPosition) {
  XImage* image =
      XGetImage(_display, DefaultRootWindow(_display), rootPosition.x(), rootPosition.y(), 1, 1, AllPlanes, ZPixmap);
  // A failed read, such as a point off the screen, gives an invalid QColor.
  if (!image) return {};
  const unsigned long value = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  return QColor(static_cast<int>((value >> 16) & 0xff), static_cast<int>((value >> 8) & 0xff),
                static_cast<int>(value & 0xff));
}

void X11Probe::sendToRoot(Window window, const char* messageType, std::vector<long> data) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = atom(messageType);
  event.xclient.format = 32;
  for (std::size_t i = 0; i < data.size() && i < 5; ++i) event.xclient.data.l[i] = data[i];
  // Sent to the root with the substructure masks so the window manager, which selects substructure
  // redirect there, receives it; XFlush sends it without waiting for a reply.
  XSendEvent(_display, DefaultRootWindow(_display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(_display);
}

void X11Probe::requestClose(Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = atom("WM_PROTOCOLS");
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(atom("WM_DELETE_WINDOW"));
  event.xclient.data.l[1] = CurrentTime;
  // WM_DELETE_WINDOW goes straight to the window's owner, not through the root, the way a window
  // manager forwards its close button.
  XSendEvent(_display, window, False, NoEventMask, &event);
  XFlush(_display);
}

void X11Probe::requestIconify(Window window) { sendToRoot(window, "WM_CHANGE_STATE", {IconicState}); }

void X11Probe::requestNetWmState(Window window, const std::string& state, bool on) {
  // EWMH order: action (1 add, 0 remove), the state atom, no second state, and source 2, a direct
  // user action.
  sendToRoot(window, "_NET_WM_STATE", {on ? 1 : 0, static_cast<long>(atom(state.c_str())), 0, 2});
}

void X11Probe::configure(Window window, QRect geometry) {
  XMoveResizeWindow(_display, window, geometry.x(), geometry.y(), static_cast<unsigned>(geometry.width()),
                    static_cast<unsigned>(geometry.height()));
  XFlush(_display);
}

X11Probe::Window X11Probe::createWindow(QRect geometry, QColor color) {
  const ::Window window = XCreateSimpleWindow(_display, DefaultRootWindow(_display), geometry.x(), geometry.y(),
                                              static_cast<unsigned>(geometry.width()),
                                              static_cast<unsigned>(geometry.height()), 0, 0, rgb(color));
  // Placed where asked, also under a window manager.
  XSizeHints hints{};
  hints.flags = USPosition | USSize;
  hints.x = geometry.x();
  hints.y = geometry.y();
  hints.width = geometry.width();
  hints.height = geometry.height();
  XSetWMNormalHints(_display, window, &hints);
  XMapWindow(_display, window);
  // XSync makes sure the map request has reached the server before returning; when the window
  // becomes viewable still depends on the window manager, which is why callers wait for it.
  XSync(_display, False);
  return window;
}

X11Probe::Window X11Probe::createPanel(bool top, int height) {
  Screen* screen = DefaultScreenOfDisplay(_display);
  const QRect area(0, top ? 0 : HeightOfScreen(screen) - height, WidthOfScreen(screen), height);
  const ::Window panel = XCreateSimpleWindow(_display, DefaultRootWindow(_display), area.x(), area.y(),
                                             static_cast<unsigned>(area.width()), static_cast<unsigned>(height), 0, 0, 0);
  const unsigned long dock = atom("_NET_WM_WINDOW_TYPE_DOCK");
  XChangeProperty(_display, panel, atom("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&dock), 1);
  // left, right, top, bottom, then the start and end of each edge's span.
  const long last = WidthOfScreen(screen) - 1;
  // For a bottom panel of height 40 on a 1280-wide screen this is {0, 0, 0, 40, 0, 0, 0, 0, 0, 0,
  // 0, 1279}: 40 rows reserved at the bottom across x 0 to 1279.
  const long strut[12] = {0, 0, top ? height : 0, top ? 0 : height, 0, 0, 0, 0, 0, top ? last : 0, 0, top ? 0 : last};
  XChangeProperty(_display, panel, atom("_NET_WM_STRUT_PARTIAL"), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(strut), 12);
  // The older _NET_WM_STRUT reads only the first four values, the same left, right, top and
  // bottom.
  XChangeProperty(_display, panel, atom("_NET_WM_STRUT"), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(strut), 4);
  XMapWindow(_display, panel);
  XSync(_display, False);
  return panel;
}

void X11Probe::destroyWindow(Window window) {
  XDestroyWindow(_display, window);
  XSync(_display, False);
}

void X11Probe::focus(Window window) {
  XSetInputFocus(_display, window, RevertToPointerRoot, CurrentTime);
  XSync(_display, False);
}

void X11Probe::movePointer(QPoint rootPosition) {
  // Screen -1 means the pointer's current screen, and CurrentTime, being 0, sends the motion with
  // no delay; XSync makes the server process it before the test continues.
  XTestFakeMotionEvent(_display, -1, rootPosition.x(), rootPosition.y(), CurrentTime);
  XSync(_display, False);
}

void X11Probe::pressButton(unsigned button) {
  XTestFakeButtonEvent(_display, button, True, CurrentTime);
  XSync(_display, False);
}

void X11Probe::releaseButton(unsigned button) {
  XTestFakeButtonEvent(_display, button, False, CurrentTime);
  XSync(_display, False);
}

void X11Probe::sync() { XSync(_display, False); }
