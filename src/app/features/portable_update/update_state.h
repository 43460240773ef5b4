#pragma once

#include <cstdint>
#include <string>

#include <QString>

namespace zovra::app {

// What the portable-update screen shows.
enum class UpdateState {
  initial,        // a centred progress indicator, until the folder check has run
  downloading,    // progress bar and figures
  applying,       // progress indicator and "Applying update and restarting..."
  readOnlyError,  // amber notice with Close and Retry
  error,          // red notice with Close and Retry
};

// "UpdateState." followed by the value's name.
std::string toString(UpdateState state);

// The screen's state: what it shows and the figures of the download.
struct PortableUpdateStatus {
  UpdateState state = UpdateState::initial;
  double progress = 0;        // share received, 0 to 1; 0 while unknown
  std::int64_t received = 0;  // bytes written so far
  std::int64_t total = 0;     // size announced by the server; 0 when unknown
  QString message;            // shown in the two failure states

  bool operator==(const PortableUpdateStatus&) const = default;
};

}  // namespace zovra::app
