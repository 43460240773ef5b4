#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>

namespace zovra::backend {

// Gives the signed-in user's ID token, fresh (refreshed first when it is about to expire),
// or none when nobody is signed in. Every database, storage and AI call carries it.
using IdTokenProvider = std::function<QCoro::Task<std::optional<std::string>>()>;

}  // namespace zovra::backend
