// The embedding interface over the engine's own classes.
#include "engine/ui_engine_embedding.h"

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "engine/monitor_dpi.h"
#include "engine/ui_view_controller.h"

// Opaque engine handle: one shared reference to the engine.
struct UiEngineState {
  std::shared_ptr<zovra::ui::UiEngine> engine;
};

// A controller owns the engine handle it was given together with the view controller.
struct UiViewControllerState {
  std::unique_ptr<UiEngineState> engine;
  std::unique_ptr<zovra::ui::UiViewController> controller;
};

namespace {

std::string textOrEmpty(const char* text) { return text ? text : ""; }

zovra::ui::EngineProject projectOf(const UiEngineProperties& properties) {
  zovra::ui::EngineProject project;
  project.assetsPath = textOrEmpty(properties.assets_path);
  project.icuDataPath = textOrEmpty(properties.icu_data_path);
  project.appLibraryPath = textOrEmpty(properties.app_library_path);
  project.entryPointName = textOrEmpty(properties.entry_point_name);
  // A count of zero or less gives no arguments; each null argument becomes an empty string.
  for (int i = 0; i < properties.entry_argument_count; ++i) {
    project.entryArguments.push_back(textOrEmpty(properties.entry_arguments[i]));
  }
  for (std::size_t i = 0; i < project.engineSettings.size(); ++i) {
    project.engineSettings[i] = properties.engine_settings[i];
  }
  return project;
}

}  // namespace

extern "C" {

UiEngineRef UiEngineCreate(const UiEngineProperties* properties) {
  if (!properties) return nullptr;
  auto engine = zovra::ui::UiEngine::create(projectOf(*properties));
  if (!engine) return nullptr;
  // The caller owns this handle until it passes it to UiViewControllerCreate or UiEngineDestroy.
  return new UiEngineState{std::move(engine)};
}

void UiEngineDestroy(UiEngineRef engine) { delete engine; }

UiViewControllerRef UiViewControllerCreate(int width, int height, UiEngineRef engine) {
  // Ownership is taken before any check, so the engine handle is freed here on every failure path,
  // including a throwing constructor.
  std::unique_ptr<UiEngineState> owned(engine);
  if (!owned) return nullptr;
  auto controller = std::make_unique<zovra::ui::UiViewController>(QSize(width, height), owned->engine);
  return new UiViewControllerState{std::move(owned), std::move(controller)};
}

void UiViewControllerDestroy(UiViewControllerRef controller) {
  if (!controller) return;
  // The view goes before the engine, as when the controller ends on its own.
  controller->controller.reset();
  delete controller;
}

UiEngineRef UiViewControllerGetEngine(UiViewControllerRef controller) {
  // The engine handle is returned only while the view controller reports an engine.
  return controller && controller->controller->engine() ? controller->engine.get() : nullptr;
}

UiViewRef UiViewControllerGetView(UiViewControllerRef controller) {
  // The view handle is the UiView pointer itself; UiViewGetWindowHandle casts it back.
  return controller ? reinterpret_cast<UiViewRef>(controller->controller->view()) : nullptr;
}

void UiViewControllerForceRedraw(UiViewControllerRef controller) {
  if (controller) controller->controller->forceRedraw();
}

bool UiViewControllerHandleTopLevelMessage(UiViewControllerRef controller, const UiTopLevelMessage* message,
                                           UiMessageResult* result) {
  if (!controller || !message || !message->window || !message->event) return false;
  const bool handled = controller->controller->handleTopLevelEvent(*static_cast<QWidget*>(message->window),
                                                                   *static_cast<QEvent*>(message->event));
  // On a handled event the answer is 0; when the event is not handled, *result is left untouched.
  if (handled && result) *result = 0;
  return handled;
}

UiNativeWindow UiViewGetWindowHandle(UiViewRef view) {
  return view ? reinterpret_cast<zovra::ui::UiView*>(view)->childWindow() : nullptr;
}

void UiEngineSetNextFrameCallback(UiEngineRef engine, UiFrameCallback callback, void* user_data) {
  if (!engine) return;
  // A null callback clears any callback waiting for the next frame.
  if (!callback) {
    engine->engine->setNextFrameCallback({});
    return;
  }
  // The callback and user_data are copied into the closure and used only when the next frame is
  // drawn, so user_data must stay valid until then.
  engine->engine->setNextFrameCallback([callback, user_data] { callback(user_data); });
}

void UiEngineReloadSystemFonts(UiEngineRef engine) {
  if (engine) engine->engine->reloadSystemFonts();
}

PluginRegistrarHandle UiEngineGetPluginRegistrar(UiEngineRef engine, const char* plugin_name) {
  // A null handle gets the same message that an engine that is not running gives.
  if (!engine) {
    std::cerr << "Cannot get plugin registrar on an engine that isn't running; call Run first." << std::endl;
    return nullptr;
  }
  // A null plugin_name is looked up as the empty name.
  return reinterpret_cast<PluginRegistrarHandle>(engine->engine->pluginRegistrar(textOrEmpty(plugin_name)));
}

int UiGetMonitorDpi(UiNativeMonitor monitor) {
  const QScreen* screen = static_cast<const QScreen*>(monitor);
  // A null monitor falls back to the primary screen only in a QGuiApplication; otherwise
  // monitorDpi receives null and answers 96.
  if (!screen && qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    screen = QGuiApplication::primaryScreen();
  }
  return zovra::ui::monitorDpi(screen);
}

// The engine writes through the process's own standard streams, which stay connected here.
void UiResyncOutputStreams(void) {
  // Flushing pushes out what the streams have buffered, so later output goes to the streams the
  // host now has connected.
  std::cout.flush();
  std::cerr.flush();
}

}  // extern "C"
