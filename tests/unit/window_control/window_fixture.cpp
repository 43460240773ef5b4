/*
 * Builds, for each test, the host's real engine window running the fixture application, waits
 * until the X server has exposed it, takes the window-control and display-info plugins from its
 * engine and subscribes the event log. Teardown destroys the window and lets the server catch up.
 */
#include "unit/window_control/window_fixture.h"

#include <QTest>

#include "engine/ui_engine.h"

void WindowFixture::SetUp() {
  zovra::ui::EngineProject project;
  project.appLibraryPath = FIXTURE_APP_MODULE;
  project.entryArguments = {"fixture"};
  window = std::make_unique<zovra::host::EngineWindow>(project);
  ASSERT_TRUE(window->createTopLevel("zovra", kInitialGeometry.topLeft(), kInitialGeometry.size()));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(topLevel(), 5000));
  zovra::ui::UiEngine* engine = window->viewController()->engine();
  control = engine->plugin<zovra::plugins::WindowControlPlugin>();
  displays = engine->plugin<zovra::plugins::DisplayInfoPlugin>();
  await(control->addListener(log));
  // What the window manager did while the window first appeared is not the test's.
  settle();
  log->entries.clear();
}

void WindowFixture::TearDown() {
  window.reset();
  settle(100);
}

void WindowFixture::awaitLogged(QCoro::Task<void> call, const std::string& name) {
  // The lambda takes the task, log and name by value, so the coroutine owns them while it runs;
  // the "done" entry is pushed only after the inner call resumes, so it follows any event the call
  // raised.
  await([](QCoro::Task<void> inner, std::shared_ptr<EventLog> events, std::string entry) -> QCoro::Task<void> {
    co_await std::move(inner);
    events->entries.push_back(entry + " done");
  }(std::move(call), log, name));
}

bool WindowFixture::eventually(const std::function<bool()>& condition, int milliseconds) {
  return QTest::qWaitFor(condition, milliseconds);
}

void WindowFixture::settle(int milliseconds) { QTest::qWait(milliseconds); }
