#pragma once

#include <memory>

#include <QWidget>

namespace zovra::app {

// What the application shows until its screens are in place.
std::unique_ptr<QWidget> buildRootView();

}  // namespace zovra::app
