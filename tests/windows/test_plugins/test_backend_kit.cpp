// A stand-in for the backend kit's five plugins, which the executable links in.
#include <string>

#include "host/windows/plugin_registrations.h"
#include "test_engine/test_engine_probe.h"

namespace {

// Writes "registered PLUGIN with NAME" into the test engine's report, NAME being the registrar's
// plugin name or "(null)" for a null registrar.
void recordRegistration(const char* plugin, PluginRegistrarHandle registrar) {
  TestEngineRecord((std::string("registered ") + plugin + " with " + TestEngineRegistrarName(registrar)).c_str());
}

}  // namespace

extern "C" {

// Each of the five functions only records its own plugin name. The report thus shows which
// registrar the host passed to each plugin, and in what order.
void BackendFirestorePluginRegisterWithRegistrar(PluginRegistrarHandle registrar) {
  recordRegistration("BackendFirestorePlugin", registrar);
}
void BackendAppCheckPluginRegisterWithRegistrar(PluginRegistrarHandle registrar) {
  recordRegistration("BackendAppCheckPlugin", registrar);
}
void BackendAuthPluginRegisterWithRegistrar(PluginRegistrarHandle registrar) {
  recordRegistration("BackendAuthPlugin", registrar);
}
void BackendCorePluginRegisterWithRegistrar(PluginRegistrarHandle registrar) {
  recordRegistration("BackendCorePlugin", registrar);
}
void BackendStoragePluginRegisterWithRegistrar(PluginRegistrarHandle registrar) {
  recordRegistration("BackendStoragePlugin", registrar);
}

}  // extern "C"
