/*
 * Integration tests of the desktop bridge's hot keys on a live X server. Each registered
 * combination must report exactly one press, for its own registration only, whether this process
 * types it through XTest or a separate injector program does, and also with Num Lock or Caps Lock
 * on. PressLog subscribes to a bridge's presses and registers a marker combination. Typing the
 * marker after the keys under test, then waiting for it to come back, marks the point where every
 * earlier press has arrived, so tests compare whole lists of presses without fixed sleeps. Further
 * tests cover releasing registrations, combinations another client already grabs, held keys and
 * auto-repeat, and keeping grabbed keys away from the focused window.
 */
#include <cctype>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

#include "async/blocking_wait.h"
#include "bridge_on_engine.h"
#include "x11_keyboard_state.h"

namespace zovra::desktop_bridge {

// Lets gtest print a press in failure messages as its combination and the id of the registration
// it was reported for.
void PrintTo(const HotKeyPress& press, std::ostream* out) {
  *out << press.hotKey.toString() << " for registration " << press.handle.id;
}

namespace {

// Value-initialized, so every modifier flag is off; kControl sets only control.
constexpr KeyModifiers kPlain{};
constexpr KeyModifiers kControl{.control = true};

// The two sets the application chooses between, each key with and without control.
const std::vector<HotKey> kTwelveCombinations = {
    {PhysicalKey::numpadDivide, kControl},   {PhysicalKey::numpadDivide, kPlain},
    {PhysicalKey::numpadMultiply, kPlain},   {PhysicalKey::numpadMultiply, kControl},
    {PhysicalKey::numpadSubtract, kPlain},   {PhysicalKey::numpadSubtract, kControl},
    {PhysicalKey::f10, kControl},            {PhysicalKey::f10, kPlain},
    {PhysicalKey::f12, kPlain},              {PhysicalKey::f12, kControl},
    {PhysicalKey::f11, kPlain},              {PhysicalKey::f11, kControl},
};

// Typed after the keys under test: once its press arrives, every earlier press has arrived.
const HotKey kMarker{PhysicalKey::f12, {.shift = true}};

// Who types a key: this process through the shared XTest keyboard, or a separate program, so the
// tests show that presses from other clients are caught too.
enum class Typist { thisProcess, otherProcess };

// Returns once the keystroke is sent, not once the bridge has seen it; callers wait through
// PressLog::takeAfterMarker.
void type(const HotKey& hotKey, Typist typist = Typist::thisProcess) {
  if (typist == Typist::thisProcess) {
    testKeyboard().sendKeyStroke(hotKey.key, hotKey.modifiers);
    return;
  }
  // The injector takes the key's numeric PhysicalKey value first, then one word per modifier that
  // is set; for Ctrl+F10 that is the number of f10 followed by control.
  QStringList arguments{QString::number(static_cast<unsigned>(hotKey.key))};
  if (hotKey.modifiers.control) arguments << "control";
  if (hotKey.modifiers.alt) arguments << "alt";
  if (hotKey.modifiers.shift) arguments << "shift";
  if (hotKey.modifiers.meta) arguments << "meta";
  // QProcess::execute blocks until the injector exits; any result but exit code 0, including a
  // failure to start, fails the test.
  ASSERT_EQ(QProcess::execute(KEY_INJECTOR, arguments), 0);
}

// Waits for the bridge to finish registering; a refusal comes out as the exception the
// registration throws, such as HotKeyTakenError.
HotKeyHandle registerOn(DesktopBridgePlugin& bridge, const HotKey& hotKey) {
  return async::blockingWait(bridge.registerHotKey(hotKey));
}

// Every press a bridge reports, the marker's aside; registers the marker on it.
class PressLog {
 public:
  // The subscription is made before the marker is registered, so no marker press can be missed;
  // the callback holds this, so the log must stay in place while it is subscribed.
  explicit PressLog(DesktopBridgePlugin& bridge)
      : _subscription(bridge.hotKeyPresses().subscribe([this](const HotKeyPress& press) {
          // Marker presses are only counted and never logged, so the lists that tests compare hold
          // just the keys under test.
          if (press.hotKey == kMarker) {
            ++_markers;
          } else {
            _presses.push_back(press);
          }
        })) {
    registerOn(bridge, kMarker);
  }

  // The presses of the keys typed since the last call, once the marker typed after them is back.
  std::vector<HotKeyPress> takeAfterMarker() {
    // Counts on from the markers seen so far: after two earlier calls _markers is 2, so this call
    // waits for 3.
    const int expected = _markers + 1;
    type(kMarker);
    // Waits up to five seconds while processing events; on timeout the presses gathered so far are
    // still returned, so the test's comparison shows what did arrive.
    EXPECT_TRUE(QTest::qWaitFor([&] { return _markers == expected; }, 5000)) << "the marker press never arrived";
    return std::exchange(_presses, {});
  }

 private:
  async::Subscription _subscription;
  std::vector<HotKeyPress> _presses;
  int _markers = 0;
};

// The twelve combinations and the marker registered on one bridge.
class TwelveRegistered {
 public:
  // _bridge is declared before _log, so the bridge exists when the log subscribes; the marker is
  // therefore registered before the twelve, which follow in kTwelveCombinations order.
  TwelveRegistered() : _log(_bridge.bridge()) {
    for (const HotKey& hotKey : kTwelveCombinations) _handles.push_back(registerOn(_bridge.bridge(), hotKey));
  }

  // Pairs the handle returned for a combination with the combination itself, which is the press a
  // correct bridge reports; at throws for an index past 11.
  HotKeyPress expectedPress(std::size_t index) const { return {_handles.at(index), kTwelveCombinations.at(index)}; }
  PressLog& log() { return _log; }

 private:
  BridgeOnEngine _bridge;
  PressLog _log;
  std::vector<HotKeyHandle> _handles;
};

// Turns a combination's text into a gtest parameter name, which allows only letters, digits and
// underscores: Ctrl+F10 would become Ctrl_F10.
std::string describe(const HotKey& hotKey) {
  std::string name;
  for (char c : hotKey.toString()) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

class EachCombination : public testing::TestWithParam<std::tuple<std::size_t, Typist>> {};

// Each case builds a fresh bridge with all twelve combinations registered, so a press reported for
// a neighbouring combination, such as Ctrl+F10 for plain F10, shows up as an extra or wrong entry.
TEST_P(EachCombination, FiresOnceForItsOwnRegistrationOnly) {
  const auto [index, typist] = GetParam();
  TwelveRegistered registered;
  type(kTwelveCombinations[index], typist);
  EXPECT_EQ(registered.log().takeAfterMarker(), std::vector<HotKeyPress>{registered.expectedPress(index)});
}

// Twelve indices times two typists give twenty-four cases, with names like
// Ctrl_F10_FromAnotherProcess.
INSTANTIATE_TEST_SUITE_P(HotKeys, EachCombination,
                         testing::Combine(testing::Range<std::size_t>(0, 12),
                                          testing::Values(Typist::thisProcess, Typist::otherProcess)),
                         [](const auto& info) {
                           return describe(kTwelveCombinations[std::get<0>(info.param)]) +
                                  (std::get<1>(info.param) == Typist::thisProcess ? "_FromThisProcess"
                                                                                  : "_FromAnotherProcess");
                         });

class WithLocks : public testing::TestWithParam<LockState> {};

// The locks are set before the bridge registers anything, so both registration and presses happen
// with them on; ScopedLockState restores the earlier state even when an assertion returns early.
TEST_P(WithLocks, EveryCombinationStillFires) {
  ScopedLockState locks(GetParam());
  ASSERT_EQ(currentLockState(), GetParam()) << "the lock keys did not take effect";
  TwelveRegistered registered;
  for (std::size_t index = 0; index < kTwelveCombinations.size(); ++index) {
    type(kTwelveCombinations[index]);
    EXPECT_EQ(registered.log().takeAfterMarker(), std::vector<HotKeyPress>{registered.expectedPress(index)})
        << kTwelveCombinations[index].toString();
    // Stops at the first wrong combination, so a broken lock state yields one failure rather than
    // a cascade of twelve.
    if (HasFailure()) break;
  }
}

// Names the cases NumLockOn, CapsLockOn and NumLockCapsLockOn.
INSTANTIATE_TEST_SUITE_P(HotKeys, WithLocks,
                         testing::Values(LockState{.numLock = true}, LockState{.capsLock = true},
                                         LockState{.numLock = true, .capsLock = true}),
                         [](const auto& info) {
                           return std::string(info.param.numLock ? "NumLock" : "") +
                                  (info.param.capsLock ? "CapsLock" : "") + "On";
                         });

const HotKey kCtrlF10{PhysicalKey::f10, kControl};

// Two registrations of one combination on one bridge both fire, in registration order. Releasing
// one leaves the other, releasing the same handle twice still completes, and once both are
// released a fresh bridge can take the combination.
TEST(HotKeys, ReleasingStopsPressesAndGivesTheCombinationBack) {
  BridgeOnEngine owner;
  PressLog log(owner.bridge());
  const HotKeyHandle first = registerOn(owner.bridge(), kCtrlF10);
  const HotKeyHandle second = registerOn(owner.bridge(), kCtrlF10);

  type(kCtrlF10);
  EXPECT_EQ(log.takeAfterMarker(), (std::vector<HotKeyPress>{{first, kCtrlF10}, {second, kCtrlF10}}));

  async::blockingWait(owner.bridge().releaseHotKey(first));
  type(kCtrlF10);
  EXPECT_EQ(log.takeAfterMarker(), (std::vector<HotKeyPress>{{second, kCtrlF10}}));

  async::blockingWait(owner.bridge().releaseHotKey(second));
  // A second release of a handle that is already released must still complete without throwing out
  // of blockingWait.
  async::blockingWait(owner.bridge().releaseHotKey(second));
  type(kCtrlF10);
  EXPECT_TRUE(log.takeAfterMarker().empty());

  // Succeeds only if the released bridge gave its grab back; otherwise this new client would be
  // refused, as in the next test.
  BridgeOnEngine next;
  EXPECT_NO_THROW(registerOn(next.bridge(), kCtrlF10));
}

// A second bridge acts as another client. Registering the held Ctrl+F10 must fail with the
// user-facing message, plain F10 on the same key still registers, and the holder keeps getting its
// presses.
TEST(HotKeys, ACombinationHeldByAnotherClientIsReported) {
  BridgeOnEngine holder;
  PressLog log(holder.bridge());
  const HotKeyHandle held = registerOn(holder.bridge(), kCtrlF10);

  BridgeOnEngine latecomer;
  try {
    registerOn(latecomer.bridge(), kCtrlF10);
    FAIL() << "registering a combination another client holds succeeded";
  } catch (const HotKeyTakenError& error) {
    EXPECT_EQ(std::string(error.what()),
              "Cannot register the hot key Ctrl+F10: another application already uses it. "
              "Free it there, or choose the other hot-key set.");
  }
  EXPECT_NO_THROW(registerOn(latecomer.bridge(), HotKey{PhysicalKey::f10, kPlain}));

  type(kCtrlF10);
  EXPECT_EQ(log.takeAfterMarker(), (std::vector<HotKeyPress>{{held, kCtrlF10}}));
}

TEST(HotKeys, ACombinationHeldOnlyWithNumLockIsRefusedWithoutLeavingGrabsBehind) {
  const HotKey f11{PhysicalKey::f11, kPlain};
  BridgeOnEngine refused;
  {
    // The foreign grab covers only the Num Lock variant of plain F11, yet that alone must make the
    // registration fail.
    ForeignNumLockGrab foreign(f11.key, false);
    ASSERT_TRUE(foreign.held());
    EXPECT_THROW(registerOn(refused.bridge(), f11), HotKeyTakenError);
  }
  // refused is still alive here, so this success shows that its failed registration left no
  // partial grab on F11.
  BridgeOnEngine next;
  EXPECT_NO_THROW(registerOn(next.bridge(), f11));
}

// One physical press of F12, with two extra press events standing for auto-repeat and held for 800
// ms, must yield one plain F12 press. A full plain F12 stroke and a Ctrl+F12 stroke then yield one
// press each, three entries in all.
TEST(HotKeys, AKeyHeldDownActsOncePerPhysicalPress) {
  using keyboard_input::KeyAction;
  const HotKey plainF12{PhysicalKey::f12, kPlain};
  const HotKey ctrlF12{PhysicalKey::f12, kControl};
  BridgeOnEngine owner;
  PressLog log(owner.bridge());
  const HotKeyHandle plain = registerOn(owner.bridge(), plainF12);
  const HotKeyHandle control = registerOn(owner.bridge(), ctrlF12);

  // Presses of a key that is already down are what the keyboard's auto-repeat sends; holding
  // the key past the repeat delay lets the server repeat it as well.
  testKeyboard().sendKeyEvent(PhysicalKey::f12, KeyAction::press);
  testKeyboard().sendKeyEvent(PhysicalKey::f12, KeyAction::press);
  testKeyboard().sendKeyEvent(PhysicalKey::f12, KeyAction::press);
  QTest::qWait(800);
  testKeyboard().sendKeyEvent(PhysicalKey::f12, KeyAction::release);
  type(plainF12);
  type(ctrlF12);
  EXPECT_EQ(log.takeAfterMarker(),
            (std::vector<HotKeyPress>{{plain, plainF12}, {plain, plainF12}, {control, ctrlF12}}));
}

TEST(HotKeys, AKeyHeldDownIsSeenEvenWhileItsGrabHoldsTheKeyboard) {
  using keyboard_input::KeyAction;
  BridgeOnEngine owner;
  int presses = 0;
  // Counts presses directly rather than through PressLog, so no marker is registered or typed
  // while keys are held down.
  const async::Subscription counting = owner.bridge().hotKeyPresses().subscribe([&](const HotKeyPress&) { ++presses; });
  const HotKey ctrlF10{PhysicalKey::f10, kControl};
  registerOn(owner.bridge(), ctrlF10);
  // heldKey is asked about the combination's own keys. It must report F10 while both keys are
  // down, the right control key once F10 is up, and nothing once both are up, while unrelated keys
  // read as not held.
  const std::vector<PhysicalKey> watched = keyboard_input::keysOf(PhysicalKey::f10, kControl);
  EXPECT_EQ(testKeyboard().heldKey(watched), std::nullopt);

  // Pressed with the right control key: the grab now holds the keyboard for the bridge.
  testKeyboard().sendKeyEvent(PhysicalKey::controlRight, KeyAction::press);
  testKeyboard().sendKeyEvent(PhysicalKey::f10, KeyAction::press);
  ASSERT_TRUE(QTest::qWaitFor([&] { return presses == 1; }, 5000));
  EXPECT_EQ(testKeyboard().heldKey(watched), PhysicalKey::f10);
  EXPECT_EQ(testKeyboard().heldKey({PhysicalKey::f11, PhysicalKey::tab}), std::nullopt);
  testKeyboard().sendKeyEvent(PhysicalKey::f10, KeyAction::release);
  EXPECT_EQ(testKeyboard().heldKey(watched), PhysicalKey::controlRight);
  testKeyboard().sendKeyEvent(PhysicalKey::controlRight, KeyAction::release);
  EXPECT_EQ(testKeyboard().heldKey(watched), std::nullopt);
}

// A focused QLineEdit stands for the user's application: letters typed around a grabbed key reach
// it, the grabbed key itself does not, and after release the same key types its character.
TEST(HotKeys, AGrabbedKeyDoesNotReachTheFocusedApplication) {
  const HotKey multiply{PhysicalKey::numpadMultiply, kPlain};
  const HotKey letterV{PhysicalKey::keyV, kPlain};
  QLineEdit field;
  field.show();
  field.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&field));

  BridgeOnEngine owner;
  PressLog log(owner.bridge());
  const HotKeyHandle handle = registerOn(owner.bridge(), multiply);
  type(letterV);
  type(multiply);
  type(letterV);
  EXPECT_EQ(log.takeAfterMarker(), (std::vector<HotKeyPress>{{handle, multiply}}));
  // The text must be exactly vv, because an asterisk between the letters would mean the grabbed
  // key leaked through; the wait allows up to ten seconds.
  EXPECT_TRUE(QTest::qWaitFor([&] { return field.text() == "vv"; }, 10000)) << field.text().toStdString();

  async::blockingWait(owner.bridge().releaseHotKey(handle));
  type(multiply);
  // Once released, numpad multiply is no longer grabbed, so its asterisk reaches the field.
  EXPECT_TRUE(QTest::qWaitFor([&] { return field.text() == "vv*"; }, 10000)) << field.text().toStdString();
}

}  // namespace
}  // namespace zovra::desktop_bridge
