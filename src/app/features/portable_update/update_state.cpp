/*
 * Turns an UpdateState into a fixed text name, and gives a fallback name for any value outside the
 * enum.
 */
#include "app/features/portable_update/update_state.h"

namespace zovra::app {

std::string toString(UpdateState state) {
  switch (state) {
    case UpdateState::initial:
      return "UpdateState.initial";
    case UpdateState::downloading:
      return "UpdateState.downloading";
    case UpdateState::applying:
      return "UpdateState.applying";
    case UpdateState::readOnlyError:
      return "UpdateState.readOnlyError";
    case UpdateState::error:
      return "UpdateState.error";
  }
  // Reached only for a value that matches none of the five enumerators, such as one cast from an
  // integer.
  return "UpdateState.unknown";
}

}  // namespace zovra::app
