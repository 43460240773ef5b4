/*
 * Starts the application's asynchronous start-up with the engine, without awaiting it.
 */
#include "app/app_start.h"
#include "async/detached.h"
#include "engine/app_entry.h"
#include "engine/ui_engine.h"

ZOVRA_APP_ENTRY(app_main) { zovra::async::startDetached(zovra::app::main(engine)); }
