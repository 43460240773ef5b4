/*
 * Loads the application module, runs its entry on the Qt loop, keeps the plugin registrars and
 * drives frames to the attached view. scheduleFrame queues at most one drawFrame at a time, and
 * drawFrame draws nothing while holds exist, no view is attached or the view has no content. A
 * root view set before a view is attached waits in _pendingRoot until attachView hands it over.
 * Queued lambdas are bound to _loopContext, so they are dropped if the engine goes first.
 */
#include "engine/ui_engine.h"

#include <iostream>

#include <QCoreApplication>
#include <QDir>
#include <QTimer>

#include "async/detached.h"
#include "engine/ui_view.h"

namespace zovra::ui {
namespace {

QString resolveFromExecutableFolder(const std::string& path) {
  const QString asGiven = QString::fromStdString(path);
  // An absolute path is used as given; a relative one such as "lib/app.so" becomes that path under
  // the executable's folder.
  if (QDir::isAbsolutePath(asGiven)) return asGiven;
  return QDir(QCoreApplication::applicationDirPath()).filePath(asGiven);
}

}  // namespace

std::shared_ptr<UiEngine> UiEngine::create(const EngineProject& project) {
  // The module stays loaded for the life of the process: its code backs widgets and
  // static state that may outlive the engine object.
  QLibrary module(resolveFromExecutableFolder(project.appLibraryPath));
  if (!module.load()) {
    std::cerr << "Cannot load the application module: " << module.errorString().toStdString() << std::endl;
    return nullptr;
  }
  // An empty name selects kDefaultEntryPointName, "app_main".
  const std::string entryName = project.entryPointName.empty() ? kDefaultEntryPointName : project.entryPointName;
  auto entry = reinterpret_cast<AppEntryFunction>(module.resolve(entryName.c_str()));
  if (!entry) {
    std::cerr << "The application module has no entry function \"" << entryName << "\"" << std::endl;
    return nullptr;
  }
  return std::shared_ptr<UiEngine>(new UiEngine(project, entry));
}

UiEngine::UiEngine(EngineProject project, AppEntryFunction entry) : _project(std::move(project)), _entry(entry) {}

UiEngine::~UiEngine() = default;

void UiEngine::run() {
  // A second call does nothing, so the entry runs at most once.
  if (_running) return;
  _running = true;
  QTimer::singleShot(0, &_loopContext, [this] {
    try {
      // An exception from the entry is reported here rather than escaping into the event loop.
      _entry(*this);
    } catch (...) {
      async::reportUnhandledError(std::current_exception());
    }
  });
}

PluginRegistrar* UiEngine::pluginRegistrar(const std::string& pluginName) {
  if (!_running) {
    std::cerr << "Cannot get plugin registrar on an engine that isn't running; call Run first." << std::endl;
    return nullptr;
  }
  for (const auto& registrar : _registrars) {
    if (registrar->pluginName() == pluginName) return registrar.get();
  }
  // Registrars are held by unique_ptr, so the returned pointer stays valid as the vector grows.
  return _registrars.emplace_back(std::make_unique<PluginRegistrar>(pluginName, *this)).get();
}

std::vector<std::string> UiEngine::pluginNames() const {
  std::vector<std::string> names;
  names.reserve(_registrars.size());
  for (const auto& registrar : _registrars) names.push_back(registrar->pluginName());
  return names;
}

bool UiEngine::offerTopLevelEvent(QWidget& window, QEvent& event) const {
  for (const auto& registrar : _registrars) {
    if (registrar->offerTopLevelEvent(window, event)) return true;
  }
  return false;
}

void UiEngine::setNextFrameCallback(std::function<void()> callback) { _nextFrameCallback = std::move(callback); }

void UiEngine::scheduleFrame() {
  if (_frameScheduled) return;
  _frameScheduled = true;
  QTimer::singleShot(0, &_loopContext, [this] { drawFrame(); });
}

std::shared_ptr<void> UiEngine::holdFrames() {
  ++_frameHolds;
  // The returned pointer holds nothing; its deleter drops the count, and the last hold to go
  // schedules the frame that waited. The weak reference keeps holds from prolonging the engine.
  return std::shared_ptr<void>(nullptr, [weak = weak_from_this()](void*) {
    if (auto engine = weak.lock(); engine && --engine->_frameHolds == 0) engine->scheduleFrame();
  });
}

void UiEngine::drawFrame() {
  // Cleared before any early return, so a later scheduleFrame can queue again.
  _frameScheduled = false;
  if (_frameHolds > 0 || !_view || !_view->hasContent()) return;
  _view->render();
  // The callback is taken out before it runs, so one it sets for a later frame is kept.
  if (auto callback = std::exchange(_nextFrameCallback, {})) callback();
}

void UiEngine::reloadSystemFonts() {
  if (!_view) return;
  _view->refreshFonts();
  scheduleFrame();
}

void UiEngine::attachView(UiView* view) {
  _view = view;
  if (_view && _pendingRoot) _view->setContent(std::move(_pendingRoot));
  if (_view && _view->hasContent()) scheduleFrame();
}

void UiEngine::setRootView(std::unique_ptr<QWidget> root) {
  if (!_view) {
    _pendingRoot = std::move(root);
    return;
  }
  _view->setContent(std::move(root));
  scheduleFrame();
}

}  // namespace zovra::ui
