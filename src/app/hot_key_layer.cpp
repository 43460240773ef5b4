#include "app/hot_key_layer.h"

namespace zovra::app {

std::unique_ptr<QWidget> hotKeyLayer(std::shared_ptr<state::Container>, std::unique_ptr<QWidget> routerView) {
  return routerView;
}

}  // namespace zovra::app
