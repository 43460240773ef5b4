#pragma once

#include <chrono>
#include <functional>

#include <QCoro/QCoroTask>
#include <QPointer>

namespace zovra::plugins {

// Waits whose resumption belongs to `context`: when the context is destroyed first, the
// waiting coroutine is resumed on a later turn with WindowControlError, so that it cannot run
// on into a plugin that is gone and its caller learns that the operation did not complete.

// Resumes on a later turn of the loop, after the work queued before it.
QCoro::Task<void> laterTurn(QObject* context);

QCoro::Task<void> sleepFor(QObject* context, std::chrono::milliseconds duration);

// Resumes once `condition` holds or `limit` has passed, always on a later turn; false when
// the limit passed first.
QCoro::Task<bool> waitUntil(QObject* context, std::function<bool()> condition, std::chrono::milliseconds limit);

// Resumes on a later turn once `object` has been destroyed (at once when it is already gone).
// Bound to the application rather than to a context, since what dies may take the context with it.
QCoro::Task<void> afterDestruction(QPointer<QObject> object);

}  // namespace zovra::plugins
