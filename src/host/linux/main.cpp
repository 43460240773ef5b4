#include <cstdlib>
#include <string>

#include "console/console.h"
#include "engine/engine_project.h"
#include "host/linux/command_line.h"
#include "host/linux/display_connection.h"
#include "host/linux/engine_window.h"
#include "host/linux/font_database_warm_up.h"
#include "host/linux/host_application.h"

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
  int qtArgc = 1;
  zovra::host::HostApplication application(qtArgc, argv);
  zovra::host::HostApplication::setQuitOnLastWindowClosed(false);
  const zovra::host::FontDatabaseWarmUp fonts;

  auto window = std::make_unique<zovra::host::EngineWindow>(dataFolderProject(std::move(arguments)));
  if (!window->createTopLevel("zovra", QPoint(10, 10), QSize(1280, 720))) return 1;
  window->setQuitWhenClosed(true);

  const int exitCode = zovra::host::HostApplication::exec();
  window.reset();
  return exitCode;
}
