#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <QDialog>

#include "routing/navigator.h"

namespace zovra::routing {

// Opens `dialog` (window-modal, not blocking) as a route of `navigator`: closing it through
// the navigator rejects it, and closing it otherwise takes it off the navigator's stack.
std::uint64_t showDialog(const std::shared_ptr<Navigator>& navigator, QDialog& dialog, std::string name);

}  // namespace zovra::routing
