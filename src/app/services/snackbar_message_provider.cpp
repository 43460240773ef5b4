/*
 * Builds the kept-alive SnackbarMessenger around the sink that messageAreaKeyProvider currently
 * holds, throwing state::StateError when none is bound yet.
 */
#include "app/services/snackbar_message_provider.h"

#include <utility>

#include "app/services/message_area_key_provider.h"
#include "state/state_error.h"

namespace zovra::app {

const state::Provider<std::shared_ptr<SnackbarMessenger>> snackbarMessageProvider(
    "snackbarMessageProvider", state::Lifetime::keepAlive, [](state::Ref ref) {
      BoundMessageSink area = ref.watch(messageAreaKeyProvider)->currentState();
      // An empty sink is refused here, so no messenger is ever built around one.
      if (!area) {
        throw state::StateError(
            "snackbarMessageProvider was read before the root view bound its message area to messageAreaKeyProvider");
      }
      return std::make_shared<SnackbarMessenger>(std::move(area));
    });

}  // namespace zovra::app
