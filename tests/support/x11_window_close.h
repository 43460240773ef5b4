/*
 * Builds and sends the WM_DELETE_WINDOW client message that a window manager would send, so a test
 * can close a window through X11.
 */
#pragma once

#include <cstdlib>
#include <cstring>

#include <xcb/xcb.h>

namespace zovra::test_support {

inline xcb_atom_t internAtom(xcb_connection_t* connection, const char* name) {
  auto* reply = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
  // A failed request gives XCB_ATOM_NONE, and the reply is freed with free, as xcb requires.
  const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(reply);
  return atom;
}

// What a window manager sends when the user closes the window.
inline void requestWindowClose(xcb_connection_t* connection, xcb_window_t window) {
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = window;
  message.type = internAtom(connection, "WM_PROTOCOLS");
  message.data.data32[0] = internAtom(connection, "WM_DELETE_WINDOW");
  message.data.data32[1] = XCB_CURRENT_TIME;
  xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
  // xcb buffers requests; flushing sends the event now.
  xcb_flush(connection);
}

}  // namespace zovra::test_support
