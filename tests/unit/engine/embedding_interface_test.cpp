/*
 * Tests the C embedding interface: creating an engine from properties, a view controller and its
 * view, frame callbacks, plugin registrars by name, and top-level messages. A Controller owns each
 * view controller and destroys it through UiViewControllerDestroy. The fixture module shows the
 * entry arguments in a label named EntryArguments.
 */
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QWidget>
#include <gtest/gtest.h>

#include "engine/plugin_registrar.h"
#include "engine/ui_engine.h"
#include "engine/ui_engine_embedding.h"

namespace zovra::ui {
namespace {

struct ControllerDeleter {
  void operator()(UiViewControllerState* controller) const { UiViewControllerDestroy(controller); }
};
using Controller = std::unique_ptr<UiViewControllerState, ControllerDeleter>;

// The properties point into arguments, which lives only until this function returns, so
// UiEngineCreate is its only reader.
UiEngineRef createEngine(std::vector<const char*> arguments, const char* library = FIXTURE_APP_MODULE) {
  UiEngineProperties properties{};
  properties.app_library_path = library;
  properties.entry_argument_count = static_cast<int>(arguments.size());
  properties.entry_arguments = arguments.data();
  return UiEngineCreate(&properties);
}

TEST(EmbeddingInterface, ARunningEngineShowsTheEntryArgumentsInTheViewAndReportsItsFirstFrame) {
  UiEngineRef engine = createEngine({"plain", "with blank", "Müller ✓"});
  ASSERT_NE(engine, nullptr);
  // Captures standard error to keep the not-running message out of the test output.
  testing::internal::CaptureStderr();
  EXPECT_EQ(UiEngineGetPluginRegistrar(engine, "AudioPlaybackPlugin"), nullptr) << "not running yet";
  testing::internal::GetCapturedStderr();

  Controller controller(UiViewControllerCreate(640, 480, engine));
  ASSERT_NE(controller, nullptr);
  ASSERT_EQ(UiViewControllerGetEngine(controller.get()), engine);
  auto* view = static_cast<QWidget*>(UiViewGetWindowHandle(UiViewControllerGetView(controller.get())));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->size(), QSize(640, 480));

  int frames = 0;
  // The callback is a plain function given a user pointer, here the frame counter.
  UiEngineSetNextFrameCallback(engine, [](void* count) { ++*static_cast<int*>(count); }, &frames);
  UiViewControllerForceRedraw(controller.get());
  // The frame callback has fired only after two rounds of posted events.
  QCoreApplication::sendPostedEvents();
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(frames, 1);
  auto* label = view->findChild<QLabel*>("EntryArguments");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), QString::fromUtf8("plain\nwith blank\nMüller ✓"));
}

TEST(EmbeddingInterface, RegistrarsByNameAndTopLevelMessagesOfferedToTheirDelegates) {
  // Once a controller exists, registrar lookups succeed, unlike the lookup made before one
  // existed.
  Controller controller(UiViewControllerCreate(100, 100, createEngine({"--no-root-view"})));
  ASSERT_NE(controller, nullptr);
  UiEngineRef engine = UiViewControllerGetEngine(controller.get());
  PluginRegistrarHandle handle = UiEngineGetPluginRegistrar(engine, "WindowControlPlugin");
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(UiEngineGetPluginRegistrar(engine, "WindowControlPlugin"), handle);
  auto* registrar = reinterpret_cast<PluginRegistrar*>(handle);
  EXPECT_EQ(registrar->pluginName(), "WindowControlPlugin");
  // The delegate consumes close events only.
  registrar->addTopLevelEventDelegate([](QWidget&, QEvent& event) { return event.type() == QEvent::Close; });

  QWidget window;
  QCloseEvent close;
  QEvent show(QEvent::Show);
  UiMessageResult result = -1;
  UiTopLevelMessage closeMessage{&window, &close};
  UiTopLevelMessage showMessage{&window, &show};
  EXPECT_TRUE(UiViewControllerHandleTopLevelMessage(controller.get(), &closeMessage, &result));
  // A consumed message reports true with a result of 0; the show event reaches the same delegate
  // and passes through, so the call returns false.
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(UiViewControllerHandleTopLevelMessage(controller.get(), &showMessage, &result));
}

TEST(EmbeddingInterface, NoEngineForAMissingModuleAndNoControllerWithoutEngine) {
  // Each failure below may print to standard error; the captured text must include the advice to
  // call Run first.
  testing::internal::CaptureStderr();
  EXPECT_EQ(createEngine({}, "/nonexistent/app.so"), nullptr);
  EXPECT_EQ(UiViewControllerCreate(10, 10, nullptr), nullptr);
  EXPECT_EQ(UiEngineGetPluginRegistrar(nullptr, "AudioPlaybackPlugin"), nullptr);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("call Run first"), std::string::npos);
}

}  // namespace
}  // namespace zovra::ui
