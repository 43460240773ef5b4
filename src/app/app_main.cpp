#include "app/root_view.h"
#include "engine/app_entry.h"
#include "engine/ui_engine.h"

ZOVRA_APP_ENTRY(app_main) { engine.setRootView(zovra::app::buildRootView()); }
