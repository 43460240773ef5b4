/*
 * Tests how plugins are registered and found on a running engine. Registrars are fetched by name,
 * one per name, and an implementation is bound to one either at once with bind or through a
 * factory with bindOnFirstUse. engine->plugin<T>() then looks it up under T's kPluginName,
 * throwing ChannelError for a missing binding, the wrong type, or a factory or library that fails.
 * Other cases show calls completing on a later loop turn and top-level events offered to delegates
 * in order.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "async/blocking_wait.h"
#include "async/loop.h"
#include "engine/plugin_library.h"
#include "engine/ui_engine.h"

namespace zovra::ui {
namespace {

class Greeter {
 public:
  // plugin<Greeter>() with no name looks up the registrar under this name.
  static constexpr const char* kPluginName = "GreeterPlugin";
  virtual ~Greeter() = default;
  virtual QCoro::Task<std::string> greet(std::string name) = 0;
};

// A plugin in the usual shape: its reply arrives on a later turn of the loop.
class LoopGreeter final : public Greeter {
 public:
  QCoro::Task<std::string> greet(std::string name) override {
    // Suspends until a later turn, so a caller cannot get the reply inside its own call.
    co_await async::nextTurn();
    co_return "hello " + name;
  }
};

// Never bound, so looking it up shows a type mismatch failing.
class Unrelated {
 public:
  virtual ~Unrelated() = default;
};

EngineProject fixtureProject() {
  EngineProject project;
  project.appLibraryPath = FIXTURE_APP_MODULE;
  // With this argument the fixture entry sets no root view.
  project.entryArguments = {"--no-root-view"};
  return project;
}

TEST(PluginRegistry, LookupWithoutARunningEngineGivesNullAndSaysWhy) {
  auto engine = UiEngine::create(fixtureProject());
  ASSERT_TRUE(engine);
  testing::internal::CaptureStderr();
  // The engine was created but never run.
  EXPECT_EQ(engine->pluginRegistrar("GreeterPlugin"), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Cannot get plugin registrar on an engine that isn't running; call Run first.\n");
}

TEST(PluginRegistry, OneRegistrarPerNameAndTypedLookup) {
  auto engine = UiEngine::create(fixtureProject());
  engine->run();
  PluginRegistrar* registrar = engine->pluginRegistrar("GreeterPlugin");
  ASSERT_NE(registrar, nullptr);
  EXPECT_EQ(engine->pluginRegistrar("GreeterPlugin"), registrar);
  // Each new name gets its own registrar.
  EXPECT_NE(engine->pluginRegistrar("OtherPlugin"), registrar);

  auto implementation = std::make_shared<LoopGreeter>();
  registrar->bind<Greeter>(implementation);
  EXPECT_EQ(engine->plugin<Greeter>().get(), implementation.get());
  // A Greeter binding does not satisfy a lookup of Unrelated under the same name, and a name with
  // no binding fails too.
  EXPECT_THROW(engine->plugin<Unrelated>("GreeterPlugin"), ChannelError);
  EXPECT_THROW(engine->plugin<Greeter>("OtherPlugin"), ChannelError);
}

TEST(PluginRegistry, ACallCompletesOnALaterTurnNotInsideTheCaller) {
  auto engine = UiEngine::create(fixtureProject());
  engine->run();
  engine->pluginRegistrar("GreeterPlugin")->bind<Greeter>(std::make_shared<LoopGreeter>());
  std::optional<std::string> reply;
  // The lambda must outlive its coroutine: the frame reaches the captures through it.
  auto callGreeter = [&]() -> QCoro::Task<void> { reply = co_await engine->plugin<Greeter>()->greet("ward"); };
  auto caller = callGreeter();
  // Starting the task ran it only as far as greet's suspension, so there is no reply yet.
  EXPECT_FALSE(reply.has_value());
  // blockingWait drives the loop until the task ends.
  async::blockingWait(std::move(caller));
  EXPECT_EQ(reply, "hello ward");
}

TEST(PluginRegistry, TopLevelEventsGoToDelegatesInRegistrationOrderUntilConsumed) {
  auto engine = UiEngine::create(fixtureProject());
  engine->run();
  std::vector<std::string> seen;
  engine->pluginRegistrar("First")->addTopLevelEventDelegate([&](QWidget&, QEvent&) {
    seen.push_back("first");
    return false;
  });
  engine->pluginRegistrar("Second")->addTopLevelEventDelegate([&](QWidget&, QEvent&) {
    seen.push_back("second");
    return true;
  });
  engine->pluginRegistrar("Third")->addTopLevelEventDelegate([&](QWidget&, QEvent&) {
    seen.push_back("third");
    return true;
  });
  QWidget window;
  QEvent close(QEvent::Close);
  EXPECT_TRUE(engine->offerTopLevelEvent(window, close));
  // Second consumes the event, so Third is never asked and the offer returns true.
  EXPECT_EQ(seen, (std::vector<std::string>{"first", "second"}));
}

TEST(PluginRegistry, AnImplementationBoundOnFirstUseIsMadeAtTheFirstLookupAndThenKept) {
  auto engine = UiEngine::create(fixtureProject());
  engine->run();
  PluginRegistrar* registrar = engine->pluginRegistrar("GreeterPlugin");
  int made = 0;
  registrar->bindOnFirstUse<Greeter>([&]() -> std::shared_ptr<Greeter> {
    ++made;
    return std::make_shared<LoopGreeter>();
  });
  // The factory counts as a binding before it has run.
  EXPECT_TRUE(registrar->hasBindings());
  EXPECT_EQ(made, 0);

  auto first = engine->plugin<Greeter>();
  // The second lookup returns the kept instance without calling the factory again.
  EXPECT_EQ(engine->plugin<Greeter>(), first);
  EXPECT_EQ(made, 1);
  EXPECT_EQ(async::blockingWait(first->greet("ward")), "hello ward");

  // A later binding replaces it, as a test's stand-in replaces the real plugin.
  auto standIn = std::make_shared<LoopGreeter>();
  registrar->bind<Greeter>(standIn);
  EXPECT_EQ(engine->plugin<Greeter>(), standIn);
}

TEST(PluginRegistry, AnImplementationThatCannotBeMadeFailsTheLookupUntilItCanBe) {
  auto engine = UiEngine::create(fixtureProject());
  engine->run();
  bool available = false;
  engine->pluginRegistrar("GreeterPlugin")->bindOnFirstUse<Greeter>([&]() -> std::shared_ptr<Greeter> {
    if (!available) throw ChannelError("the greeter's library is missing");
    return std::make_shared<LoopGreeter>();
  });
  // A throwing factory leaves nothing kept, so the next lookup calls it again and now succeeds.
  EXPECT_THROW(engine->plugin<Greeter>(), ChannelError);
  available = true;
  EXPECT_NE(engine->plugin<Greeter>(), nullptr);
}

// What the application sees when a plugin library loaded on first use is not as the host expects.
TEST(PluginRegistry, APluginLibraryThatIsMissingOrMakesNothingFailsWithItsName) {
  auto engine = UiEngine::create(fixtureProject());
  engine->run();
  PluginRegistrar* registrar = engine->pluginRegistrar("GreeterPlugin");
  // Returns the lookup's error message, or "no failure" if the lookup returned.
  auto failure = [&] {
    try {
      engine->plugin<Greeter>();
    } catch (const ChannelError& error) {
      return std::string(error.what());
    }
    return std::string("no failure");
  };

  registrar->bindOnFirstUse(implementationFromLibrary<Greeter>("no_such_plugin"));
  // Each bindOnFirstUse replaces the previous factory, and a library that cannot be loaded fails
  // with a message naming it.
  EXPECT_THAT(failure(), testing::HasSubstr("Cannot load the plugin library no_such_plugin"));
  // A library beside the engine that makes no greeter.
  registrar->bindOnFirstUse(implementationFromLibrary<Greeter>("async"));
  // The message names the symbol the library lacks, which carries the interface's plugin name.
  EXPECT_EQ(failure(), "The plugin library async has no zovra_make_GreeterPlugin");
}

}  // namespace
}  // namespace zovra::ui
