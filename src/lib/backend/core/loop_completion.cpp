/*
 * Forwards each action to the application's loop through async::postToLoop.
 */
#include "backend/core/loop_completion.h"

#include "async/loop.h"

namespace zovra::backend {

void deliverToLoop(std::function<void()> action) {
  async::postToLoop(std::move(action));
}

}  // namespace zovra::backend
