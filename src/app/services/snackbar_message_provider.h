#pragma once

#include <memory>

#include "app/services/snackbar_messenger.h"
#include "state/provider.h"

namespace zovra::app {

// The messenger around the message area that exists when it is first read; reading it
// before the root view has bound the message area fails.
extern const state::Provider<std::shared_ptr<SnackbarMessenger>> snackbarMessageProvider;

}  // namespace zovra::app
