#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QLibrary>
#include <QObject>
#include <QWidget>

#include "engine/app_entry.h"
#include "engine/channel_error.h"
#include "engine/engine_project.h"
#include "engine/plugin_registrar.h"

namespace zovra::ui {

class UiView;

// Runs the application module on the loop and carries what passes between it and the
// native side: the plugins bound by name, the root view, frames and top-level events. Work
// that may outlive the engine (it ends with the main window) holds it by weak_from_this().
class UiEngine : public std::enable_shared_from_this<UiEngine> {
 public:
  // Loads the project's application module; null when it cannot be loaded or lacks its entry.
  static std::shared_ptr<UiEngine> create(const EngineProject& project);
  ~UiEngine();
  UiEngine(const UiEngine&) = delete;
  UiEngine& operator=(const UiEngine&) = delete;

  // Starts the engine: the application's entry runs on a later turn of the loop.
  void run();
  bool isRunning() const { return _running; }

  const EngineProject& project() const { return _project; }
  const std::vector<std::string>& entryArguments() const { return _project.entryArguments; }

  // The registrar of one plugin, created on first request; null (with a message on the
  // error stream) while the engine is not running.
  PluginRegistrar* pluginRegistrar(const std::string& pluginName);

  // The plugins that have a registrar, in the order their registrars were first requested.
  std::vector<std::string> pluginNames() const;

  // The implementation of `Interface` bound under `pluginName`; throws ChannelError when none is.
  template <typename Interface>
  std::shared_ptr<Interface> plugin(const std::string& pluginName) const {
    for (const auto& registrar : _registrars) {
      if (registrar->pluginName() != pluginName) continue;
      if (auto implementation = registrar->lookup<Interface>()) return implementation;
    }
    throw ChannelError("No implementation of the requested interface is registered under plugin \"" + pluginName +
                       "\"");
  }

  template <typename Interface>
  std::shared_ptr<Interface> plugin() const {
    return plugin<Interface>(Interface::kPluginName);
  }

  // Offers a top-level window event to the plugins in registration order; true when one consumed it.
  bool offerTopLevelEvent(QWidget& window, QEvent& event) const;

  // Runs `callback` once, after the next frame has been drawn. A frame is drawn once the
  // application has set its root view.
  void setNextFrameCallback(std::function<void()> callback);
  void scheduleFrame();
  // No frame is drawn while a hold returned here lives, so that what is being set up (the
  // window's size and place before its first showing) is shown once, complete. The frame
  // that waited is drawn when the last hold goes.
  [[nodiscard]] std::shared_ptr<void> holdFrames();
  void reloadSystemFonts();

  void attachView(UiView* view);
  UiView* view() const { return _view; }

  // The application's way to put its widgets on screen; replaces the previous root view.
  void setRootView(std::unique_ptr<QWidget> root);

 private:
  UiEngine(EngineProject project, AppEntryFunction entry);
  void drawFrame();

  EngineProject _project;
  AppEntryFunction _entry;
  bool _running = false;
  std::vector<std::unique_ptr<PluginRegistrar>> _registrars;
  UiView* _view = nullptr;
  std::unique_ptr<QWidget> _pendingRoot;
  std::function<void()> _nextFrameCallback;
  bool _frameScheduled = false;
  int _frameHolds = 0;
  QObject _loopContext;  // queued work of this engine dies with it
};

}  // namespace zovra::ui
