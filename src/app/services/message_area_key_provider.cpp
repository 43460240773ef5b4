/*
 * Makes a fresh, unbound MessageAreaKey; unlike the keepAlive providers beside it, its lifetime is
 * autoDispose.
 */
#include "app/services/message_area_key_provider.h"

namespace zovra::app {

const state::Provider<std::shared_ptr<MessageAreaKey>> messageAreaKeyProvider(
    "messageAreaKeyProvider", state::Lifetime::autoDispose, [](state::Ref) { return std::make_shared<MessageAreaKey>(); });

}  // namespace zovra::app
