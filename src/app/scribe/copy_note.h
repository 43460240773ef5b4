#pragma once

#include <memory>
#include <string>

#include <QCoro/QCoroTask>

#include "app/models/patient.h"
#include "plugins/desktop_bridge/desktop_bridge_plugin.h"

namespace zovra::app {

// The whole note as one text: each of the six headings on its own line followed by the
// section, the sections separated by a blank line, ending with a line feed. A section the
// patient does not have is empty under its heading, so every heading is always there.
std::string wholeNoteText(const Patient& patient);

// Puts the whole note on the clipboard as one plain-text item; completes once it is written.
// Fails with the bridge's DesktopBridgeError when the clipboard cannot be written.
QCoro::Task<void> copyNote(std::shared_ptr<desktop_bridge::DesktopBridgePlugin> clipboard, Patient patient);

}  // namespace zovra::app
