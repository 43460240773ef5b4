#pragma once

#include <memory>

#include <QWidget>

#include "state/container.h"

namespace zovra::app {

// The place of the global hot keys in the root view, between the root state container and
// RouterBuilder: what it returns holds `routerView` (unchanged) for the life of the application.
std::unique_ptr<QWidget> hotKeyLayer(std::shared_ptr<state::Container> container, std::unique_ptr<QWidget> routerView);

}  // namespace zovra::app
