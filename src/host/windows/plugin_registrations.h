#pragma once

#include "engine/ui_engine_embedding.h"

// The registration function of each native plugin: eleven come from the plugin libraries beside
// the executable, five from the backend kit linked into it. The crash reporter has none.
#ifdef __cplusplus
extern "C" {
#endif

void AudioPlaybackPluginRegisterWithRegistrar(PluginRegistrarHandle registrar);
void UpdateCheckPluginRegisterWithRegistrar(PluginRegistrarHandle registrar);
void BackendFirestorePluginRegisterWithRegistrar(PluginRegistrarHandle registrar);
void NetworkStatusPluginRegisterWithRegistrar(PluginRegistrarHandle registrar);
void ScreenCapturePluginRegisterWithRegistrar(PluginRegistrarHandle registrar);
void BackendAppCheckPluginRegisterWithRegistrar(PluginRegistrarHandle registrar);
void BackendAuthPluginRegisterWithRegistrar(PluginRegistrarHandle registrar);
void BackendCorePluginRegisterWithRegistrar(PluginRegistrarHandle registrar);
void BackendStoragePluginRegisterWithRegistrar(PluginRegistrarHandle registrar);
void EngineHandlePluginRegisterWithRegistrar(PluginRegistrarHandle registrar);
void AudioCapturePluginRegisterWithRegistrar(PluginRegistrarHandle registrar);
void RelaunchPluginRegisterWithRegistrar(PluginRegistrarHandle registrar);
void DisplayInfoPluginRegisterWithRegistrar(PluginRegistrarHandle registrar);
void DesktopBridgePluginRegisterWithRegistrar(PluginRegistrarHandle registrar);
void LinkOpenerPluginRegisterWithRegistrar(PluginRegistrarHandle registrar);
void WindowControlPluginRegisterWithRegistrar(PluginRegistrarHandle registrar);

#ifdef __cplusplus
}
#endif
