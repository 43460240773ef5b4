#pragma once

#include <memory>

#include <QWidget>

#include "state/container.h"

namespace zovra::app {

// The session's recording avatar as the strip shows it.
std::unique_ptr<QWidget> makeRecordingAvatar(std::shared_ptr<state::Container> container);

}  // namespace zovra::app
