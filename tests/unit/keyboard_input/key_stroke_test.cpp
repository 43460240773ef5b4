#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "keyboard_input/keyboard_input.h"

namespace zovra::keyboard_input {
namespace {

struct KeyEvent {
  PhysicalKey key;
  KeyAction action;
  bool operator==(const KeyEvent&) const = default;
};

// Keeps the events it is given, and fails the press of one key when asked to.
class RecordingKeyboardInput final : public KeyboardInput {
 public:
  explicit RecordingKeyboardInput(std::optional<PhysicalKey> failingPress = std::nullopt)
      : _failingPress(failingPress) {}

  void sendKeyEvent(PhysicalKey key, KeyAction action) override {
    if (action == KeyAction::press && key == _failingPress) throw KeyboardInputError("no such key");
    events.push_back({key, action});
  }
  std::optional<PhysicalKey> heldKey(const std::vector<PhysicalKey>&) override { return std::nullopt; }

  std::vector<KeyEvent> events;

 private:
  std::optional<PhysicalKey> _failingPress;
};

constexpr KeyAction press = KeyAction::press;
constexpr KeyAction release = KeyAction::release;

TEST(KeyStroke, HoldsTheModifiersAroundTheKey) {
  struct Case {
    PhysicalKey key;
    KeyModifiers modifiers;
    std::vector<KeyEvent> events;
  };
  const std::vector<Case> cases = {
      {PhysicalKey::keyV,
       {.control = true},
       {{PhysicalKey::controlLeft, press},
        {PhysicalKey::keyV, press},
        {PhysicalKey::keyV, release},
        {PhysicalKey::controlLeft, release}}},
      {PhysicalKey::tab, {}, {{PhysicalKey::tab, press}, {PhysicalKey::tab, release}}},
      {PhysicalKey::f12,
       {.control = true, .alt = true, .shift = true, .meta = true},
       {{PhysicalKey::controlLeft, press},
        {PhysicalKey::altLeft, press},
        {PhysicalKey::shiftLeft, press},
        {PhysicalKey::metaLeft, press},
        {PhysicalKey::f12, press},
        {PhysicalKey::f12, release},
        {PhysicalKey::metaLeft, release},
        {PhysicalKey::shiftLeft, release},
        {PhysicalKey::altLeft, release},
        {PhysicalKey::controlLeft, release}}},
  };
  for (const Case& c : cases) {
    RecordingKeyboardInput input;
    input.sendKeyStroke(c.key, c.modifiers);
    EXPECT_EQ(input.events, c.events) << keyName(c.key);
  }
}

TEST(KeyStroke, AFailedKeyLeavesNoModifierHeldDown) {
  RecordingKeyboardInput input(PhysicalKey::keyV);
  EXPECT_THROW(input.sendKeyStroke(PhysicalKey::keyV, {.control = true, .shift = true}), KeyboardInputError);
  EXPECT_EQ(input.events, (std::vector<KeyEvent>{{PhysicalKey::controlLeft, press},
                                                 {PhysicalKey::shiftLeft, press},
                                                 {PhysicalKey::shiftLeft, release},
                                                 {PhysicalKey::controlLeft, release}}));
}

TEST(KeysOfACombination, AreItsKeyAndBothKeysOfEachModifier) {
  struct Case {
    PhysicalKey key;
    KeyModifiers modifiers;
    std::vector<PhysicalKey> keys;
  };
  const std::vector<Case> cases = {
      {PhysicalKey::f10, {}, {PhysicalKey::f10}},
      {PhysicalKey::f10, {.control = true}, {PhysicalKey::f10, PhysicalKey::controlLeft, PhysicalKey::controlRight}},
      {PhysicalKey::numpadDivide,
       {.control = true, .alt = true, .shift = true, .meta = true},
       {PhysicalKey::numpadDivide, PhysicalKey::controlLeft, PhysicalKey::controlRight, PhysicalKey::altLeft,
        PhysicalKey::altRight, PhysicalKey::shiftLeft, PhysicalKey::shiftRight, PhysicalKey::metaLeft,
        PhysicalKey::metaRight}},
  };
  for (const Case& c : cases) EXPECT_EQ(keysOf(c.key, c.modifiers), c.keys) << keyName(c.key);
}

}  // namespace
}  // namespace zovra::keyboard_input
