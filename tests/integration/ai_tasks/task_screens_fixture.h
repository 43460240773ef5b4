#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

#include "app/features/ai_tasks/task_item_widget.h"
#include "app/providers/recent_tasks.h"
#include "app/widgets/card.h"
#include "app/widgets/labels.h"
#include "engine/ui_engine.h"
#include "host/linux/engine_window.h"
#include "integration/scribe/ai_scribe_fixture.h"
#include "plugins/display_info/display_info_plugin.h"
#include "plugins/window_control/window_control_plugin.h"
#include "support/screen_pictures.h"
#include "support/screen_window.h"
#include "unit/window_control/x11_probe.h"

// The AI scribe of the task tests (emulators, model fake, manual clock) with the host's real
// window beside it: its window control and display information are the ones the application
// reaches, so that what the strip does to the window is what an X server and openbox do.
namespace zovra::app {

inline const QRect kStripPlace{900, 800, 260, 50};

class TaskScreensTest : public AiScribeTest {
 protected:
  void SetUp() override {
    AiScribeTest::SetUp();
    if (HasFatalFailure()) return;
    ui::EngineProject project;
    project.appLibraryPath = FIXTURE_APP_MODULE;
    project.entryArguments = {"fixture"};
    host = std::make_unique<host::EngineWindow>(project);
    ASSERT_TRUE(host->createTopLevel("zovra", kStripPlace.topLeft(), kStripPlace.size()));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host->topLevel(), 5000));
    hostEngine = host->viewController()->engine();
    control = hostEngine->plugin<plugins::WindowControlPlugin>();
    displays = hostEngine->plugin<plugins::DisplayInfoPlugin>();
    engine->pluginRegistrar(plugins::WindowControlPlugin::kPluginName)->bind<plugins::WindowControlPlugin>(control);
    engine->pluginRegistrar(plugins::DisplayInfoPlugin::kPluginName)->bind<plugins::DisplayInfoPlugin>(displays);
  }

  void TearDown() override {
    // The window's screen holds the application's providers, which must end with the test.
    host.reset();
    settle(100);
    AiScribeTest::TearDown();
  }

  // A task of `patientId` stopped from a session of its own; its id.
  std::string recordTaskOf(const std::string& patientId) {
    startOn(patientId);
    return stopIntoTask();
  }
  std::vector<AITask> recentTasks() { return root->read(recentTasksProvider); }

  template <typename T>
  T await(QCoro::Task<T> task) {
    return async::blockingWait(std::move(task), std::chrono::seconds(10));
  }
  QRect geometry() const { return host->topLevel()->geometry(); }
  X11Probe::Window xid() const { return host->topLevel()->winId(); }

  std::unique_ptr<host::EngineWindow> host;
  ui::UiEngine* hostEngine = nullptr;
  std::shared_ptr<plugins::WindowControlPlugin> control;
  std::shared_ptr<plugins::DisplayInfoPlugin> displays;
  X11Probe x;
};

// The rail's foot as the main frame lays it out: a title, a divider, then the list.
inline std::unique_ptr<QWidget> railFoot(QWidget* list) {
  auto rail = std::make_unique<Backdrop>(&Theme::surface);
  auto* column = new QVBoxLayout(rail.get());
  column->setContentsMargins(0, 8, 0, 8);
  column->addWidget(new ThemedLabel(QStringLiteral("Patients"), textFont(TextStyle::subtitle, true)));
  column->addStretch();
  column->addWidget(divider());
  column->addWidget(list);
  return rail;
}

inline std::vector<std::string> idsOf(const std::vector<TaskItemWidget*>& rows) {
  std::vector<std::string> ids;
  for (const auto* row : rows) ids.push_back(row->task().id());
  return ids;
}

}  // namespace zovra::app
