#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "app/providers/ai_session_flags.h"
#include "app/providers/ai_tasks.h"
#include "app/providers/app_router_provider.h"
#include "app/providers/user_info_provider.h"
#include "app/scribe/ai_repository_provider.h"
#include "app/scribe/firebase_ai_repository.h"
#include "app/scribe/model_provider.h"
#include "app/services/audio_record_service.h"
#include "app/services/preferences_store_provider.h"
#include "async/detached.h"
#include "async/manual_scheduler.h"
#include "console/console.h"
#include "genai/generative_ai.h"
#include "integration/repositories/emulated_backend_test.h"
#include "peers/genai/generate_content_fake.h"
#include "plugins/audio_capture/audio_capture_plugin.h"
#include "plugins/screen_capture/screen_capture_plugin.h"
#include "routing/router.h"

// The AI scribe as the application runs it: the repository on the Firestore and Auth emulators
// with a signed-in user, the scripted model fake, a real router, and test implementations of
// the microphone and the screen registered on the engine as the host registers the real ones.
// Time is a manual clock that the tests move.
namespace zovra::app {

using namespace std::chrono_literals;
using Json = peers::GenerateContentFake::Json;

// A microphone that hears `seconds` of loud sound in every recording; it can refuse starts,
// and end a recording after its sound as a failing audio system would. Its level readings are
// what a test adds to `levels`.
class TestMicrophone final : public plugins::AudioCapturePlugin {
 public:
  int seconds = 1;
  int refusals = 0;
  int starts = 0;
  async::StreamController<double> levels;
  std::optional<std::string> cutShortBecause;

  QCoro::Task<bool> hasPermission() override { co_return true; }
  QCoro::Task<std::vector<plugins::InputDevice>> listInputDevices() override {
    co_return std::vector<plugins::InputDevice>{{"mic-1", "Desk microphone"}};
  }
  QCoro::Task<bool> isRecording() override { co_return _recording; }
  QCoro::Task<async::Stream<QByteArray>> startStream(plugins::RecordConfig) override {
    co_await async::nextTurn();
    if (refusals > 0) {
      --refusals;
      throw plugins::AudioCaptureError("The microphone is busy");
    }
    ++starts;
    _recording = true;
    co_return async::Stream<QByteArray>([tenths = seconds * 10,
                                         cutShort = cutShortBecause](const async::StreamSink<QByteArray>& sink) {
      QByteArray loud(3200, Qt::Uninitialized);
      auto* samples = reinterpret_cast<qint16*>(loud.data());
      for (int i = 0; i < loud.size() / 2; ++i) samples[i] = static_cast<qint16>(i % 2 ? 20000 : -20000);
      for (int chunk = 0; chunk < tenths; ++chunk) sink.add(loud);
      if (cutShort) sink.addError(std::make_exception_ptr(plugins::AudioCaptureError(*cutShort)));
      return std::function<void()>();
    });
  }
  QCoro::Task<double> currentLevel() override { co_return -3.0; }
  async::Stream<double> levelReadings(std::chrono::milliseconds) override { return levels.stream(); }
  async::Stream<plugins::InputDevice> sourceChanges() override { return {}; }
  QCoro::Task<void> stop() override {
    co_await async::nextTurn();  // as a plugin's reply, on a later turn of the loop
    _recording = false;
  }
  QCoro::Task<void> release() override { return stop(); }

 private:
  bool _recording = false;
};

// A screen whose every picture is a small, distinct JPEG-labelled image.
class TestScreen final : public plugins::ScreenCapturePlugin {
 public:
  int pictures = 0;
  bool blank = false;

  QCoro::Task<std::optional<QByteArray>> captureScreen() override {
    co_await async::nextTurn();
    if (blank) co_return std::nullopt;
    co_return QByteArray("\xff\xd8\xff\xe0 picture ") + QByteArray::number(++pictures);
  }
};

inline Json textPart(const std::string& text) { return {{"text", text}}; }
inline Json callPart(const std::string& name, Json args) {
  return {{"functionCall", {{"name", name}, {"args", std::move(args)}}}};
}

class AiScribeTest : public EmulatedBackendTest {
 protected:
  static constexpr const char* kTranscript = "TRANSCRIPT: Doctor: What brings you in? Patient: A cough.";

  // The manual clock starts at `clockStart` (local time).
  explicit AiScribeTest(QDateTime clockStart = QDateTime(QDate(2026, 1, 5), QTime(9, 0)))
      : clock(std::make_shared<async::ManualScheduler>(std::move(clockStart))) {}

  // The router's table: the application's paths, without screens unless a suite builds them.
  virtual std::vector<routing::Route> routes() {
    std::vector<routing::Route> table;
    for (const char* pattern : {"/0", "/startAi", "/:patientId"}) table.push_back(routing::Route{pattern, {}, {}});
    return table;
  }

  std::vector<state::Override> moreOverrides() override {
    routing::RouterConfig config;
    config.routes = routes();
    config.initialLocation = "/0";
    router = std::make_shared<routing::Router>(std::move(config));
    return {generativeAiProvider.overrideWithValue(genai::GenerativeAi::create(
                {fake.baseUrl(), "demo-zovra", "test-key", "1:1:web:1"}, kit->auth()->idTokenProvider())),
            appRouterProvider.overrideWithValue(router),
            aiRequestSizeLimitProvider.overrideWithValue(requestSizeLimit()),
            preferencesStoreProvider.overrideWithValue(std::make_shared<PreferencesStore>(folder.filePath("prefs.ini")))};
  }

  virtual std::size_t requestSizeLimit() const { return ai::kDefaultRequestSizeLimit; }

  void SetUp() override {
    consoleSink = console::addSink([this](std::string_view line) {
      console.emplace_back(line);
      if (onLine) onLine(line);
    });
    async::setUnhandledErrorHandler([this](std::exception_ptr error) { unhandled.push_back(async::errorText(error)); });
    EmulatedBackendTest::SetUp();
    router->start();
    engine->pluginRegistrar(plugins::AudioCapturePlugin::kPluginName)->bind<plugins::AudioCapturePlugin>(microphone);
    engine->pluginRegistrar(plugins::ScreenCapturePlugin::kPluginName)->bind<plugins::ScreenCapturePlugin>(screen);
    write("users/" + uid, {{"email", "ann@example.com"}, {"firstName", "Ann"}, {"lastName", "Doc"},
                           {"isApproved", true}, {"isDeveloper", false}, {"debugMode", false},
                           {"modelName", "gemini-test"}});
    userRecord = root->listen(userInfoProvider, [](const auto&, const auto&) {});
    repo = std::dynamic_pointer_cast<FirebaseAIRepository>(root->read(aiRepositoryProvider));
    ASSERT_TRUE(repo);
  }

  void TearDown() override {
    // Nothing of this test may run on once its application is gone.
    async::blockingWait(repo->stopProcessing());
    settle(200);
    EXPECT_EQ(fake.problems(), std::vector<std::string>{}) << "requests the service would have refused";
    EXPECT_EQ(unhandled, std::vector<std::string>{}) << "errors that would have restarted the application";
    async::setUnhandledErrorHandler({});
    userRecord.cancel();
    repo.reset();
    endApplication();
  }

  // Runs the loop, moving the clock on whenever nothing else happens, until `done` holds.
  bool drive(const std::function<bool()>& done, int rounds = 300) {
    for (int round = 0; round < rounds; ++round) {
      if (QTest::qWaitFor(done, 20)) return true;
      clock->advance(100ms);
    }
    return done();
  }
  // Runs the loop for a while without moving the clock.
  static void settle(int milliseconds = 300) { QTest::qWait(milliseconds); }

  std::optional<std::string> sessionPatient() { return root->read(aISelectedPatientIdProvider); }
  bool pending() { return root->read(aiIsPendingProvider); }
  bool recording() { return root->read(aiIsRecordingProvider); }
  std::vector<AITask> tasks() { return root->read(aiTasksProvider); }
  std::optional<AITask> task(const std::string& id) {
    for (const auto& t : tasks()) {
      if (t.id() == id) return t;
    }
    return std::nullopt;
  }
  std::optional<TaskStatus> statusOf(const std::string& id) {
    auto t = task(id);
    return t ? std::optional(t->status()) : std::nullopt;
  }

  // A patient of the signed-in user, known to the repository's cache.
  std::string addPatient(backend::ValueMap fields) {
    return async::blockingWait(repository->addNewPatient(std::move(fields))).id();
  }

  // A session on `patientId` with its chat open.
  void startOn(const std::string& patientId) {
    async::startDetached(repo->startSelectedPatient(patientId));
    ASSERT_TRUE(drive([&] { return !pending() && sessionPatient() == patientId; }));
  }

  // Stops the running session into a task; gives the task's id.
  std::string stopIntoTask() {
    const auto before = tasks().size();
    async::startDetached(repo->handleNegativeButtonPress());
    EXPECT_TRUE(drive([&] { return tasks().size() > before && !sessionPatient(); }));
    return tasks().front().id();
  }

  // The request's last user turn.
  const Json& lastTurn(std::size_t request) const { return fake.requests().at(request).body.at("contents").back(); }

  bool printed(const std::string& text) const {
    for (const auto& line : console) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }

  QTemporaryDir folder;
  std::shared_ptr<async::ManualScheduler> clock;
  async::ScopedScheduler scopedClock{clock};
  peers::GenerateContentFake fake;
  std::shared_ptr<routing::Router> router;
  std::shared_ptr<TestMicrophone> microphone = std::make_shared<TestMicrophone>();
  std::shared_ptr<TestScreen> screen = std::make_shared<TestScreen>();
  std::shared_ptr<FirebaseAIRepository> repo;
  async::Subscription userRecord;
  console::SinkRegistration consoleSink;
  std::vector<std::string> console;
  // Acts at the moment a line is printed, inside the operation that prints it.
  std::function<void(std::string_view)> onLine;
  std::vector<std::string> unhandled;
};

}  // namespace zovra::app
