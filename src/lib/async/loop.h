#pragma once

#include <functional>

#include <QCoro/QCoroTask>

namespace zovra::async {

// Runs `action` on the application's loop on a later turn. Safe to call from any thread;
// calls posted from one thread run in the order they were posted.
void postToLoop(std::function<void()> action);

// Runs the work queued through postToLoop, and the work that it queues in turn, until none
// is left. For deterministic tests and the manual clock; the running loop does this itself.
void runPendingWork();

// Resumes the awaiting coroutine on a later turn of the loop, so that a reply never
// arrives inside its caller's stack.
QCoro::Task<void> nextTurn();

}  // namespace zovra::async
