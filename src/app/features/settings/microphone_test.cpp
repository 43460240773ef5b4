/*
 * Runs a recording from the microphone for at most kLimit and then plays it back, giving way
 * whenever an AI session is pending or recording. All its state lives in one shared State that the
 * detached coroutines hold strongly, while the timer and the session-flag listeners hold it
 * weakly. MicrophoneTest can therefore be destroyed while a start or a stop is still awaiting;
 * `ended` then tells those coroutines to drop what they get and stop calling onChange. `busy`
 * keeps starts and stops from overlapping, and `testing` is true only from a finished start until
 * a stop or a session ends it.
 */
#include "app/features/settings/microphone_test.h"

#include <optional>
#include <vector>

#include <QByteArray>

#include "app/features/settings/saving.h"
#include "app/providers/ai_session_flags.h"
#include "app/services/audio_recorder_providers.h"
#include "app/services/device_preferences_providers.h"
#include "app/services/platform_plugins.h"
#include "async/detached.h"
#include "async/scheduler.h"
#include "console/console.h"

namespace zovra::app {

// Shared by the object and every coroutine it starts, so it can outlive the MicrophoneTest that
// made it.
struct MicrophoneTest::State {
  std::shared_ptr<state::Container> container;
  std::function<void()> onChange;
  std::shared_ptr<plugins::AudioPlaybackPlugin> player;
  bool testing = false;
  bool busy = false;  // a start or a stop is under way
  // Set only by the destructor; after that, changed() no longer calls onChange, because the widget
  // behind it may already be gone.
  bool ended = false;
  async::Timer timer;
  std::vector<async::Subscription> sessionFlags;

  // Read again after every await, because either flag can rise while a coroutine is suspended.
  bool sessionActive() const { return container->read(aiIsPendingProvider) || container->read(aiIsRecordingProvider); }
  void changed() const {
    if (!ended && onChange) onChange();
  }
};

namespace {

using State = MicrophoneTest::State;

// A failure of the recorder or the player is the test's alone: it is shown, the box goes back
// to idle, and nothing restarts the application over it.
void testFailed(const std::shared_ptr<State>& state, std::exception_ptr error) {
  // Both flags are cleared so that a new start is accepted after any failure, whether it came from
  // a start, a stop or a playback.
  state->busy = false;
  state->testing = false;
  state->changed();
  showProblem(state->container, "Microphone test failed: " + async::errorText(error));
}

// Awaits the recorder's stop and discards the recording; a failure is only logged, since no widget
// is left to show it.
QCoro::Task<void> stopAndDrop(std::shared_ptr<AudioRecordService> recorder) {
  try {
    co_await recorder->stop();
  } catch (...) {
    console::printLine("The microphone test's recording did not stop cleanly: " +
                       async::errorText(std::current_exception()));
  }
}

// `release` is true only from the destructor. A plain stop keeps the player usable for the next
// playback. A null player, left by a failed read in the constructor, does nothing.
QCoro::Task<void> quiet(std::shared_ptr<plugins::AudioPlaybackPlugin> player, bool release) {
  if (!player) co_return;
  try {
    if (release) {
      co_await player->release();
    } else {
      co_await player->stop();
    }
  } catch (...) {
    console::printLine("The microphone test's player did not stop cleanly: " + async::errorText(std::current_exception()));
  }
}

// Declared ahead because stopTest and sessionBegan call each other and the timer's callback starts
// stopTest.
QCoro::Task<void> stopTest(std::shared_ptr<State> state);
void sessionBegan(const std::shared_ptr<State>& state);

QCoro::Task<void> startTest(std::shared_ptr<State> state) {
  if (state->busy || state->testing || state->sessionActive()) co_return;
  // Set before the first await, so a second click made while the devices are being listed is
  // turned away by the guard above.
  state->busy = true;
  state->changed();
  std::shared_ptr<AudioRecordService> recorder;
  try {
    // Silences the previous test's playback so it does not go into the new recording.
    if (state->player) co_await state->player->stop();
    recorder = state->container->read(audioRecorderProvider);
    const std::optional<std::string> chosen = state->container->read(selectedMicrophoneIdProvider);
    const std::vector<plugins::InputDevice> devices = co_await recorder->getMicrophones();
    std::optional<plugins::InputDevice> device;
    // Keeps the last device whose id matches. With chosen "b" and devices a, b, the result is b.
    // An unmatched id falls back to the first device, and an empty list leaves an empty optional
    // for start().
    for (const auto& candidate : devices) {
      if (chosen && candidate.id == *chosen) device = candidate;
    }
    if (!device && !devices.empty()) device = devices.front();
    // Nothing may start once the tab has gone or a session has begun.
    if (state->ended || state->sessionActive()) {
      state->busy = false;
      state->changed();
      co_return;
    }
    co_await recorder->start(device);
  } catch (...) {
    testFailed(state, std::current_exception());
    co_return;
  }
  state->busy = false;
  if (state->sessionActive()) {
    // The session's start stopped this recording; the recorder is the session's now.
    state->changed();
    co_return;
  }
  // The destructor ran while start() was awaited: the recording that has just begun is stopped and
  // nothing is kept.
  if (state->ended) {
    co_await stopAndDrop(recorder);
    co_return;
  }
  state->testing = true;
  // The weak pointer keeps the timer from holding State alive. The `testing` check skips a stop
  // that has already happened.
  state->timer = async::scheduler().callAfter(MicrophoneTest::kLimit, [weak = std::weak_ptr<State>(state)] {
    auto living = weak.lock();
    if (living && living->testing) async::startDetached(stopTest(living));
  });
  state->changed();
}

QCoro::Task<void> stopTest(std::shared_ptr<State> state) {
  // A stop is accepted only from a running test with no start or stop in flight, so a repeated
  // click or a late timer does nothing.
  if (!state->testing || state->busy) co_return;
  state->timer.cancel();
  // The recorder now belongs to the session, so no stop is issued; sessionBegan only clears the
  // test.
  if (state->sessionActive()) {
    sessionBegan(state);
    co_return;
  }
  state->busy = true;
  state->changed();
  std::optional<QByteArray> recording;
  try {
    auto recorder = state->container->read(audioRecorderProvider);
    // The result is an optional; an empty one leaves nothing to play.
    recording = co_await recorder->stop();
  } catch (...) {
    testFailed(state, std::current_exception());
    co_return;
  }
  state->busy = false;
  state->testing = false;
  state->changed();
  // Gone meanwhile: the recording is dropped. A session begun meanwhile gets no playback into
  // its microphone.
  if (!recording || state->ended || state->sessionActive() || !state->player) co_return;
  try {
    // "wav" tells the player the format of the bytes handed over.
    co_await state->player->play(std::move(*recording), "wav");
  } catch (...) {
    testFailed(state, std::current_exception());
  }
}

// A session began: the test gives way at once.
void sessionBegan(const std::shared_ptr<State>& state) {
  // Also runs when no test is running (a flag rising while idle): changed() still fires so that
  // blocked() is shown, and any playback is stopped.
  state->timer.cancel();
  if (state->testing) {
    console::printLine("Microphone test ended: an AI session has begun");
    state->testing = false;
  }
  state->changed();
  // Only stopped, not released, so that playback works again once the session is over.
  async::startDetached(quiet(state->player, false));
}

}  // namespace

MicrophoneTest::MicrophoneTest(std::shared_ptr<state::Container> container, std::function<void()> onChange)
    : _state(std::make_shared<State>()) {
  _state->container = std::move(container);
  _state->onChange = std::move(onChange);
  // Without a player the test still records and stops, but stopTest returns before any playback.
  try {
    _state->player = _state->container->read(audioPlaybackProvider);
  } catch (...) {
    console::printLine("The microphone test has no audio player: " + async::errorText(std::current_exception()));
  }
  // Shared by both flags; it reacts only when one becomes true, not when a session ends.
  const auto onFlag = [weak = std::weak_ptr<State>(_state)](const bool&, const bool& now) {
    auto state = weak.lock();
    if (state && now && !state->ended) sessionBegan(state);
  };
  _state->sessionFlags.push_back(_state->container->listen(aiIsPendingProvider, onFlag));
  _state->sessionFlags.push_back(_state->container->listen(aiIsRecordingProvider, onFlag));
}

MicrophoneTest::~MicrophoneTest() {
  State& state = *_state;
  // Set first so that no coroutine resumed later calls onChange or starts playback.
  state.ended = true;
  state.timer.cancel();
  // Dropping the subscriptions ends the flag callbacks before the recorder is touched.
  state.sessionFlags.clear();
  // While a session is active the recorder is the session's, so it is left running.
  if ((state.testing || state.busy) && !state.sessionActive()) {
    try {
      // Reading the provider can throw; the exception is caught so that it never leaves the
      // destructor.
      async::startDetached(stopAndDrop(state.container->read(audioRecorderProvider)));
    } catch (...) {
      console::printLine("The microphone test's recording could not be stopped: " +
                         async::errorText(std::current_exception()));
    }
  }
  state.testing = false;
  async::startDetached(quiet(state.player, true));
}

bool MicrophoneTest::testing() const { return _state->testing; }

bool MicrophoneTest::blocked() const { return _state->sessionActive(); }

// Runs detached; its outcome reaches the widget only through onChange.
void MicrophoneTest::startTest() { async::startDetached(app::startTest(_state)); }

void MicrophoneTest::stopTest() { async::startDetached(app::stopTest(_state)); }

}  // namespace zovra::app
