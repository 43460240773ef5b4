/* The engine's embedding interface: what a native host calls to start the engine, show its view
 * and hand it the top-level window's messages, and what it passes to each plugin's registration
 * function. Plain C, so that the host and the plugins need nothing of the engine's toolkit; the
 * same declarations serve the Linux engine (window = QWidget*, message = a QEvent) and the
 * Windows engine (window = HWND, message = a window message). */
#ifndef ZOVRA_UI_ENGINE_EMBEDDING_H
#define ZOVRA_UI_ENGINE_EMBEDDING_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef _WIN32
#include <windows.h>
#endif

#if defined(_WIN32) && defined(UI_ENGINE_IMPLEMENTATION)
#define UI_ENGINE_API __declspec(dllexport)
#elif defined(_WIN32)
#define UI_ENGINE_API
#else
#define UI_ENGINE_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct UiEngineState* UiEngineRef;
typedef struct UiViewControllerState* UiViewControllerRef;
typedef struct UiViewState* UiViewRef;
typedef struct UiPluginRegistrarState* PluginRegistrarHandle;

#ifdef _WIN32
typedef wchar_t UiPathChar;
typedef HWND UiNativeWindow;
typedef HMONITOR UiNativeMonitor;
typedef LRESULT UiMessageResult;
typedef struct {
  HWND window;
  UINT message;
  WPARAM wparam;
  LPARAM lparam;
} UiTopLevelMessage;
#else
typedef char UiPathChar;
typedef void* UiNativeWindow;   /* QWidget* */
typedef void* UiNativeMonitor;  /* QScreen*, or null for the primary screen */
typedef intptr_t UiMessageResult;
typedef struct {
  void* window; /* QWidget*: the top-level window */
  void* event;  /* QEvent*: consumed when the call answers true */
} UiTopLevelMessage;
#endif

/* What the engine runs. Relative paths are taken from the executable's folder. */
typedef struct {
  const UiPathChar* assets_path;
  const UiPathChar* icu_data_path;
  const UiPathChar* app_library_path;
  const char* entry_point_name; /* null or empty: the application's default entry */
  int entry_argument_count;
  const char* const* entry_arguments; /* UTF-8, copied by the engine */
  int32_t engine_settings[4];         /* 0: the engine's defaults */
} UiEngineProperties;

typedef void (*UiFrameCallback)(void* user_data);

/* A new engine for the project, not yet running; null when the application cannot be loaded. */
UI_ENGINE_API UiEngineRef UiEngineCreate(const UiEngineProperties* properties);

/* Ends an engine that was never handed to a view controller. */
UI_ENGINE_API void UiEngineDestroy(UiEngineRef engine);

/* Takes the engine (also on failure), starts it and creates its view of the given size in
 * physical pixels. Null when nothing could be created. */
UI_ENGINE_API UiViewControllerRef UiViewControllerCreate(int width, int height, UiEngineRef engine);

/* Destroys the view and ends the engine. */
UI_ENGINE_API void UiViewControllerDestroy(UiViewControllerRef controller);

/* Either may be null when its creation failed. */
UI_ENGINE_API UiEngineRef UiViewControllerGetEngine(UiViewControllerRef controller);
UI_ENGINE_API UiViewRef UiViewControllerGetView(UiViewControllerRef controller);

UI_ENGINE_API void UiViewControllerForceRedraw(UiViewControllerRef controller);

/* Offers one message of the host's top-level window to the engine and its plugins. True when
 * one of them handled it; *result then holds the answer to give. */
UI_ENGINE_API bool UiViewControllerHandleTopLevelMessage(UiViewControllerRef controller,
                                                         const UiTopLevelMessage* message,
                                                         UiMessageResult* result);

/* The view's child window, for the host to embed. */
UI_ENGINE_API UiNativeWindow UiViewGetWindowHandle(UiViewRef view);

/* Runs the callback once, on the host's thread, after the next frame has been drawn. */
UI_ENGINE_API void UiEngineSetNextFrameCallback(UiEngineRef engine, UiFrameCallback callback, void* user_data);

UI_ENGINE_API void UiEngineReloadSystemFonts(UiEngineRef engine);

/* The registrar that the named plugin registers with; null, with a message on the error
 * stream, when the engine is not running. */
UI_ENGINE_API PluginRegistrarHandle UiEngineGetPluginRegistrar(UiEngineRef engine, const char* plugin_name);

/* The monitor's DPI, 96 meaning 100 %. */
UI_ENGINE_API int UiGetMonitorDpi(UiNativeMonitor monitor);

/* After the host has reconnected the standard streams (a console opened late), the engine
 * writes to the new ones too. */
UI_ENGINE_API void UiResyncOutputStreams(void);

#ifdef __cplusplus
}
#endif

#endif /* ZOVRA_UI_ENGINE_EMBEDDING_H */
