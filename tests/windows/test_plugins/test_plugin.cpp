// A stand-in for one plugin library (ZOVRA_TEST_PLUGIN names it): its registration function
// says in the test engine's report which plugin was given which registrar.
#include <string>

#include "host/windows/plugin_registrations.h"
#include "test_engine/test_engine_probe.h"

#define ZOVRA_TEXT(name) #name
#define ZOVRA_NAME_TEXT(name) ZOVRA_TEXT(name)
#define ZOVRA_REGISTRATION(name) name##RegisterWithRegistrar
#define ZOVRA_REGISTRATION_OF(name) ZOVRA_REGISTRATION(name)

extern "C" __declspec(dllexport) void ZOVRA_REGISTRATION_OF(ZOVRA_TEST_PLUGIN)(PluginRegistrarHandle registrar) {
  TestEngineRecord(
      (std::string("registered ") + ZOVRA_NAME_TEXT(ZOVRA_TEST_PLUGIN) + " with " + TestEngineRegistrarName(registrar))
          .c_str());
}
