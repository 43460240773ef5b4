#pragma once

namespace zovra::host {

// Opens a console for the process and connects the standard streams, the host's and the
// engine's, to it. Nothing happens when no console can be opened.
void OpenDebugConsole();

}  // namespace zovra::host
