/*
 * Probes for a display before Qt starts by opening and closing an X connection, unless offscreen
 * rendering is asked for.
 */
#include "host/linux/display_connection.h"

#include <cstdlib>
#include <string_view>

#include <xcb/xcb.h>

namespace zovra::host {

bool displayAvailable() {
  if (const char* platform = std::getenv("QT_QPA_PLATFORM"); platform && std::string_view(platform) == "offscreen") {
    return true;
  }
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  const bool connected = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  return connected;
}

}  // namespace zovra::host
