#pragma once

#include <memory>

#include "app/services/message_area_key.h"
#include "state/provider.h"

namespace zovra::app {

// The handle of the application's message area; the root view binds its message area to it.
extern const state::Provider<std::shared_ptr<MessageAreaKey>> messageAreaKeyProvider;

}  // namespace zovra::app
