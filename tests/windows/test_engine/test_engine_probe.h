#pragma once

#include <windows.h>

#include "engine/ui_engine_embedding.h"

// What the test engine offers its tests beyond the embedding interface. It reads its behaviour
// from the environment when an engine is created:
//   ZOVRA_TEST_ENGINE         comma-separated options:
//                               refuse-engine   UiEngineCreate gives null
//                               no-view         the controller has an engine but no view
//                               no-frame        no frame is ever drawn
//                               frame-delay=MS  the first frame is drawn MS milliseconds after it is asked for
//                               claim=MSG       the engine handles window message MSG (decimal) itself
//                               fail-window     the next window created on the thread after the
//                                               monitor's DPI was asked for is refused
//   ZOVRA_TEST_ENGINE_REPORT  a file that receives every line of the report as it is written
// The report is one event per line: "create ...", "registrar NAME", "registered PLUGIN with NAME",
// "controller WxH", "frame ...", "fonts reloaded", "destroyed", "dpi N", "resync".
#ifdef __cplusplus
extern "C" {
#endif

UI_ENGINE_API const char* TestEngineReport(void);
UI_ENGINE_API void TestEngineResetReport(void);
UI_ENGINE_API void TestEngineRecord(const char* line);
// How often the message was offered through UiViewControllerHandleTopLevelMessage.
UI_ENGINE_API int TestEngineOfferedCount(UINT message);
UI_ENGINE_API const char* TestEngineRegistrarName(PluginRegistrarHandle registrar);

#ifdef __cplusplus
}
#endif
