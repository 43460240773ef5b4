#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

#include "app/features/main_frame/main_frame.h"
#include "app/features/main_frame/nav_rail.h"
#include "app/features/main_frame/overlay_nav_scaffold.h"
#include "app/features/main_frame/patient_list_model.h"
#include "app/features/main_frame/patient_list_view.h"
#include "app/features/patient/patient_view.h"
#include "app/features/start_ai/start_ai_screen.h"
#include "integration/scribe/ai_scribe_fixture.h"
#include "plugins/desktop_bridge/desktop_bridge_plugin.h"
#include "plugins/desktop_bridge/desktop_bridge_registration.h"
#include "plugins/engine_handle/engine_handle_plugin.h"
#include "plugins/engine_handle/engine_handle_registration.h"
#include "routing/router_view.h"
#include "support/screen_window.h"

// The main window's pages as the application shows them in the large window: the router's
// "/0", "/startAi" and "/:patientId" built from the main frame's views over the real providers,
// the Firestore and Auth emulators with a signed-in user, the scripted model and the real
// desktop bridge (clipboard) on the engine. The manual clock starts now unless a suite says
// otherwise.
namespace zovra::app {

class MainFrameTest : public AiScribeTest {
 protected:
  explicit MainFrameTest(QDateTime clockStart = QDateTime::currentDateTime()) : AiScribeTest(std::move(clockStart)) {}

  std::vector<routing::Route> routes() override {
    return {
        {"/0", [this](const auto&) -> std::unique_ptr<QWidget> { return buildMainFrame(root, MainFramePane::selectAPatient); }, {}},
        {"/startAi", [this](const auto&) -> std::unique_ptr<QWidget> { return std::make_unique<StartAIScreen>(root); }, {}},
        {"/:patientId", [this](const std::shared_ptr<routing::Page>& page) { return patientPage(page); }, {}},
    };
  }

  void SetUp() override {
    AiScribeTest::SetUp();
    engine_handle::registerEngineHandlePlugin(*engine->pluginRegistrar(engine_handle::EngineHandlePlugin::kPluginName));
    desktop_bridge::registerDesktopBridgePlugin(*engine->pluginRegistrar(desktop_bridge::DesktopBridgePlugin::kPluginName));
  }

  void TearDown() override {
    // The pages go first: what they save on leaving belongs to this test.
    app.reset();
    settle(100);
    AiScribeTest::TearDown();
  }

  // The page of "/:patientId" as start-up builds it for the large window.
  std::unique_ptr<QWidget> patientPage(const std::shared_ptr<routing::Page>& page) {
    auto holder = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(holder.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(buildMainFrame(patientPageContainer(root, page, *holder), MainFramePane::patient).release());
    return holder;
  }

  // The application's window showing the router's pages.
  void showApp(QSize size = {1000, 700}) {
    app = std::make_unique<ScreenWindow>(std::make_unique<routing::RouterView>(router), size);
  }

  // The shown widget of that type (and name): a page left behind lingers until the loop deletes
  // it. The screens' classes have no meta-object of their own, hence the dynamic cast.
  template <typename T>
  T* find(const char* name = nullptr) const {
    const auto found = name ? app->window.findChildren<QWidget*>(QString::fromLatin1(name)) : app->window.findChildren<QWidget*>();
    for (QWidget* widget : found) {
      if (auto* shown = dynamic_cast<T*>(widget); shown && widget->isVisible()) return shown;
    }
    return nullptr;
  }

  PatientListView* list() const { return find<PatientListView>("PatientListView"); }
  PatientView* patientView() const { return find<PatientView>("PatientView"); }

  // Waits, without moving the clock, until `done` holds.
  static bool waitFor(const std::function<bool()>& done, int milliseconds = 15000) {
    return QTest::qWaitFor(done, milliseconds);
  }

  // The names on the list's rows in order, day headers included.
  std::vector<std::string> rows() const {
    std::vector<std::string> shown;
    PatientListModel* model = list()->model();
    for (int row = 0; row < model->rowCount(); ++row) shown.push_back(model->index(row).data().toString().toStdString());
    return shown;
  }

  // A patient of the signed-in user stored by another client, last changed at `updatedAt`.
  void storePatient(const std::string& id, const std::string& last, const std::string& first, const QDateTime& updatedAt,
                    bool completed = false) {
    write("patients/" + id, {{"firstName", first}, {"lastName", last}, {"completed", completed},
                             {"attachedProviders", backend::ValueList{uid}},
                             {"updatedAt", backend::Timestamp::fromDateTime(updatedAt)},
                             {"createdAt", backend::Timestamp::fromDateTime(updatedAt)}});
  }

  std::unique_ptr<ScreenWindow> app;
};

}  // namespace zovra::app
