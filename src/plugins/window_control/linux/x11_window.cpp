/*
 * Implements X11Window on Qt's own xcb connection, reached through the QX11Application native
 * interface; with none, every method returns its fallback at once and sends nothing. Each read is
 * a request followed by a blocking wait for its reply, and every reply is freed through ReplyPtr.
 * Atom names resolve through one static cache. Requests meant for the window manager go to the
 * root window as client messages with the substructure masks, and every write is flushed at once.
 */
#include "plugins/window_control/linux/x11_window.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <QGuiApplication>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

namespace zovra::plugins {
namespace {

// xcb allocates every reply with malloc, so the owner frees it with free.
template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply>
ReplyPtr<Reply> own(Reply* reply) {
  return ReplyPtr<Reply>(reply, &std::free);
}

// Null before the application exists or after it ends, and on any platform but X11.
xcb_connection_t* connection() {
  if (!qGuiApp) return nullptr;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

xcb_window_t rootWindow(xcb_connection_t* c) { return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root; }

// The names this file asks for: interned together on the first use of any, one round trip for all.
constexpr std::array kKnownAtoms{"WM_STATE",
                                 "_NET_ACTIVE_WINDOW",
                                 "_NET_CLIENT_LIST_STACKING",
                                 "_NET_FRAME_EXTENTS",
                                 "_NET_SUPPORTING_WM_CHECK",
                                 "_NET_WM_STATE",
                                 "_NET_WM_STATE_ABOVE",
                                 "_NET_WM_STATE_FULLSCREEN",
                                 "_NET_WM_STATE_MAXIMIZED_HORZ",
                                 "_NET_WM_STATE_MAXIMIZED_VERT",
                                 "_NET_WM_STATE_SKIP_TASKBAR",
                                 "_NET_WM_WINDOW_TYPE",
                                 "_NET_WM_WINDOW_TYPE_DESKTOP",
                                 "_NET_WM_WINDOW_TYPE_DOCK"};

xcb_intern_atom_cookie_t internRequest(xcb_connection_t* c, const char* name) {
  // only_if_exists is 0, so the server creates an atom for a name it does not know yet.
  return xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name);
}

xcb_atom_t internReply(xcb_connection_t* c, xcb_intern_atom_cookie_t cookie) {
  auto reply = own(xcb_intern_atom_reply(c, cookie, nullptr));
  return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
  static std::unordered_map<std::string, xcb_atom_t> cache;
  // The first call, for any name, sends every known request before reading any reply; the cache is
  // never cleared, so a name that failed to intern stays XCB_ATOM_NONE.
  if (cache.empty()) {
    std::array<xcb_intern_atom_cookie_t, kKnownAtoms.size()> cookies{};
    for (size_t i = 0; i < kKnownAtoms.size(); ++i) cookies[i] = internRequest(c, kKnownAtoms[i]);
    for (size_t i = 0; i < kKnownAtoms.size(); ++i) cache.emplace(kKnownAtoms[i], internReply(c, cookies[i]));
  }
  if (auto found = cache.find(name); found != cache.end()) return found->second;
  return cache.emplace(name, internReply(c, internRequest(c, name))).first->second;
}

std::vector<uint32_t> property32(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
  // Reads from offset 0 up to 1024 32-bit values without deleting the property.
  auto reply =
      own(xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, 1024), nullptr));
  // A missing property, another format or another type all give an empty list, so _NET_WM_STATE
  // stored as CARDINAL reads as no states.
  if (!reply || reply->format != 32 || reply->type != type) return {};
  const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
  // The value length is in bytes, four per item: 12 bytes give three values.
  return std::vector<uint32_t>(data, data + xcb_get_property_value_length(reply.get()) / 4);
}

std::optional<xcb_window_t> supportingWmWindow(xcb_connection_t* c, xcb_window_t window) {
  const auto value = property32(c, window, atom(c, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW);
  if (value.empty()) return std::nullopt;
  return value.front();
}

constexpr uint16_t kAnyButton = XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3 | XCB_BUTTON_MASK_4 |
                                XCB_BUTTON_MASK_5;

bool viewableWindow(xcb_connection_t* c, xcb_window_t window) {
  auto reply = own(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
  // Viewable means mapped with every ancestor mapped; an unmapped parent makes the window
  // unviewable.
  return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

// Panels and the desktop are not where a user's focus goes.
bool focusTarget(xcb_connection_t* c, xcb_window_t window) {
  // A window with no type list is a target if it is viewable.
  const auto types = property32(c, window, atom(c, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM);
  for (const char* excluded : {"_NET_WM_WINDOW_TYPE_DOCK", "_NET_WM_WINDOW_TYPE_DESKTOP"}) {
    if (std::find(types.begin(), types.end(), atom(c, excluded)) != types.end()) return false;
  }
  return viewableWindow(c, window);
}

ReplyPtr<xcb_query_pointer_reply_t> queryPointer(xcb_connection_t* c) {
  return own(xcb_query_pointer_reply(c, xcb_query_pointer(c, rootWindow(c)), nullptr));
}

}  // namespace

// _hidden is read once here; later shows or hides of the widget do not change it.
X11Window::X11Window(const QWidget& topLevel)
    : _id(static_cast<std::uint32_t>(topLevel.winId())), _hidden(!topLevel.isVisible()) {}

bool X11Window::available() { return connection() != nullptr; }

bool X11Window::windowManagerRunning() {
  xcb_connection_t* c = connection();
  if (!c) return false;
  const auto announced = supportingWmWindow(c, rootWindow(c));
  // The check window names itself; a stale property of a window manager that has gone does not.
  return announced && supportingWmWindow(c, *announced) == announced;
}

bool X11Window::pointerButtonDown() {
  xcb_connection_t* c = connection();
  if (!c) return false;
  auto reply = queryPointer(c);
  return reply && (reply->mask & kAnyButton);
}

std::optional<QPoint> X11Window::pointerPosition() {
  xcb_connection_t* c = connection();
  if (!c) return std::nullopt;
  auto reply = queryPointer(c);
  if (!reply) return std::nullopt;
  return QPoint(reply->root_x, reply->root_y);
}

void X11Window::sync() {
  xcb_connection_t* c = connection();
  if (!c) return;
  // GetInputFocus is used only for its reply. The server answers requests in order, so once the
  // reply arrives every earlier request has been handled; the reply, or null, is freed unread.
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

bool X11Window::focusWithin(const std::vector<std::uint64_t>& windows) {
  xcb_connection_t* c = connection();
  if (!c) return false;
  auto focus = own(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  if (!focus) return false;
  // Walks from the focused window up through its parents, so focus on a child of a listed window
  // counts; a focus of None ends the loop at once.
  for (xcb_window_t window = focus->focus; window != XCB_NONE;) {
    if (std::find(windows.begin(), windows.end(), window) != windows.end()) return true;
    auto tree = own(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
    // A failed tree query or reaching the root means the focus is outside every listed window.
    if (!tree || tree->parent == XCB_NONE || window == tree->root) return false;
    window = tree->parent;
  }
  return false;
}

bool X11Window::viewable() const {
  xcb_connection_t* c = connection();
  // With no connection the window counts as viewable; a hidden widget answers false without a
  // round trip.
  return !c || (!_hidden && viewableWindow(c, _id));
}

bool X11Window::unmapped() const {
  xcb_connection_t* c = connection();
  if (!c || _hidden) return true;
  auto reply = own(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, _id), nullptr));
  // Only XCB_MAP_STATE_UNMAPPED counts: a mapped window under an unmapped parent is unviewable but
  // not unmapped.
  return !reply || reply->map_state == XCB_MAP_STATE_UNMAPPED;
}

bool X11Window::withdrawn() const {
  xcb_connection_t* c = connection();
  if (!c) return true;
  const xcb_atom_t wmState = atom(c, "WM_STATE");
  // WM_STATE's type is the WM_STATE atom itself, and its first value is the state.
  const auto state = property32(c, _id, wmState, wmState);
  return state.empty() || state.front() == 0;  // WithdrawnState
}

std::optional<QRect> X11Window::geometry() const {
  xcb_connection_t* c = connection();
  if (!c) return std::nullopt;
  // The geometry reply's position is relative to the parent, which may be a window manager's
  // frame, so the origin comes from translating (0, 0) into root coordinates; the size leaves the
  // border out.
  auto size = own(xcb_get_geometry_reply(c, xcb_get_geometry(c, _id), nullptr));
  if (!size) return std::nullopt;
  auto origin =
      own(xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, _id, size->root, 0, 0), nullptr));
  if (!origin) return std::nullopt;
  return QRect(origin->dst_x, origin->dst_y, size->width, size->height);
}

std::optional<QSize> X11Window::minimumSize() const {
  xcb_connection_t* c = connection();
  if (!c) return std::nullopt;
  // WM_SIZE_HINTS: flags, then x, y, width, height, min width, min height, ...
  constexpr uint32_t kMinSizeFlag = 1u << 4;
  const auto hints = property32(c, _id, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS);
  // Fewer than seven values, or bit 4 of the flags unset, give nothing; flags 16 with values 5 and
  // 6 being 400 and 300 give 400 by 300.
  if (hints.size() < 7 || !(hints[0] & kMinSizeFlag)) return std::nullopt;
  return QSize(static_cast<int>(hints[5]), static_cast<int>(hints[6]));
}

std::optional<FrameExtents> X11Window::frameExtents() const {
  xcb_connection_t* c = connection();
  if (!c) return std::nullopt;
  const auto value = property32(c, _id, atom(c, "_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL);
  if (value.size() < 4) return std::nullopt;
  return FrameExtents{static_cast<int>(value[0]), static_cast<int>(value[1]), static_cast<int>(value[2]),
                      static_cast<int>(value[3])};
}

bool X11Window::hasState(const char* stateAtom) const {
  xcb_connection_t* c = connection();
  if (!c) return false;
  const auto states = property32(c, _id, atom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM);
  // A missing property means no state at all.
  return std::find(states.begin(), states.end(), atom(c, stateAtom)) != states.end();
}

bool X11Window::setState(const char* stateAtom, bool on) const {
  xcb_connection_t* c = connection();
  if (!c) return false;
  const xcb_atom_t wmState = atom(c, "_NET_WM_STATE");
  const xcb_atom_t state = atom(c, stateAtom);
  // The client message is chosen only for a mapped window while a window manager is running, and
  // it returns true without learning whether the window manager agreed.
  if (!unmapped() && windowManagerRunning()) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = _id;
    message.type = wmState;
    message.data.data32[0] = on ? 1 : 0;  // _NET_WM_STATE_ADD or _REMOVE
    message.data.data32[1] = state;
    message.data.data32[3] = 1;  // asked by an application
    xcb_send_event(c, 0, rootWindow(c), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(c);
    return true;
  }
  auto states = property32(c, _id, wmState, XCB_ATOM_ATOM);
  // Unchanged, the property is not written again: Qt reads it back after each change.
  if ((std::find(states.begin(), states.end(), state) != states.end()) == on) return false;
  // Turning a state off removes every copy, and turning it on appends it once: {ABOVE} with
  // FULLSCREEN on becomes {ABOVE, FULLSCREEN}.
  states.erase(std::remove(states.begin(), states.end(), state), states.end());
  if (on) states.push_back(state);
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, _id, wmState, XCB_ATOM_ATOM, 32, static_cast<uint32_t>(states.size()),
                      states.data());
  xcb_flush(c);
  return true;
}

void X11Window::takeInputFocus() const {
  xcb_connection_t* c = connection();
  if (!c) return;
  xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, _id, XCB_CURRENT_TIME);
  xcb_flush(c);
}

bool X11Window::hasInputFocus() const { return focusWithin({_id}); }

void X11Window::giveFocusAway() const {
  xcb_connection_t* c = connection();
  if (!c) return;
  const xcb_window_t root = rootWindow(c);
  // Bottom to top.
  const auto stacking = property32(c, root, atom(c, "_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW);
  // Reverse iteration starts at the top of the stack. The first window that is neither this one
  // nor excluded gets the request, and the function returns without waiting for an answer.
  for (auto it = stacking.rbegin(); it != stacking.rend(); ++it) {
    if (*it == _id || !focusTarget(c, *it)) continue;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = *it;
    message.type = atom(c, "_NET_ACTIVE_WINDOW");
    message.data.data32[0] = 2;  // asked on the user's behalf, as a pager does
    message.data.data32[1] = XCB_CURRENT_TIME;
    message.data.data32[2] = _id;
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(c);
    return;
  }
  // With no candidate the focus is set to None, so key events go nowhere.
  xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_NONE, XCB_CURRENT_TIME);
  xcb_flush(c);
}

}  // namespace zovra::plugins
