/*
 * Starts the host. It checks for a display, builds the application object without Qt arguments,
 * and claims the single-instance lock on X11. It then creates the engine window and runs the loop
 * until the window is destroyed or a termination signal closes it.
 */
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "console/console.h"
#include "engine/engine_project.h"
#include "host/linux/command_line.h"
#include "host/linux/display_connection.h"
#include "host/linux/engine_window.h"
#include "host/linux/host_application.h"
#include "host/linux/single_instance.h"
#include "host/linux/start_up_warm_up.h"
#include "host/linux/termination_signals.h"

namespace {

zovra::ui::EngineProject dataFolderProject(std::vector<std::string> entryArguments) {
  zovra::ui::EngineProject project;
  project.assetsPath = "data/engine_assets";
  project.icuDataPath = "data/icudtl.dat";
  project.appLibraryPath = "data/app.so";
  project.entryArguments = std::move(entryArguments);
  return project;
}

}  // namespace

int main(int argc, char** argv) {
  if (!zovra::host::displayAvailable()) {
    const char* display = std::getenv("DISPLAY");
    zovra::console::printLine(std::string("Zovra cannot start: no X display could be opened (DISPLAY is ") +
                              (display && *display ? std::string("\"") + display + "\"" : std::string("not set")) +
                              "). Start it inside an X11 session.");
    return 1;
  }

  // The arguments belong to the application, which ignores them: Qt must not read any.
  std::vector<std::string> arguments = zovra::host::readCommandLineArguments(argc, argv);
  // Qt sees only argv[0], so none of the user's arguments reach its option parsing.
  int qtArgc = 1;
  zovra::host::HostApplication application(qtArgc, argv);
  // Ending is left to HostWindow, which quits when its window is destroyed.
  zovra::host::HostApplication::setQuitOnLastWindowClosed(false);
  const zovra::host::StartUpWarmUp warmUp;

  std::unique_ptr<zovra::host::EngineWindow> window;
  // One copy for a user on an X display; a platform without one (offscreen) has nothing to share.
  std::optional<zovra::host::SingleInstance> instance;
  if (zovra::host::HostApplication::platformName() == u"xcb") {
    instance.emplace(zovra::host::SingleInstance::keyFor(qEnvironmentVariable("DISPLAY")));
    // A later copy asks the running one to come forward and exits with the result: 0 when
    // answered, 1 otherwise.
    if (!instance->claim()) return instance->handOverToRunningCopy();
    // The callback reads window by reference, so a request that comes before the window exists
    // does nothing.
    instance->serve([&window] {
      zovra::console::printLine("Zovra was started again on this display: this copy's window comes forward instead.");
      if (window) window->bringForward();
    });
  }

  window = std::make_unique<zovra::host::EngineWindow>(dataFolderProject(std::move(arguments)));
  // Fails when the engine or its view cannot be made.
  if (!window->createTopLevel("zovra", QPoint(10, 10), QSize(1280, 720))) return 1;
  window->setQuitWhenClosed(true);

  const zovra::host::TerminationSignals termination([&window](const std::string& signalName) {
    zovra::console::printLine(signalName + " received: Zovra ends as when its window is closed.");
    // Closing takes the normal close path, whose window destruction quits the loop; without a
    // window the loop is quit directly.
    if (window && window->topLevel()) {
      window->topLevel()->close();
    } else {
      zovra::host::HostApplication::quit();
    }
  });
  const int exitCode = zovra::host::HostApplication::exec();
  // Engine and window go while the application object still exists.
  window.reset();
  return exitCode;
}
