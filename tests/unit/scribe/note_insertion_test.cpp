/*
 * Drives NoteInsertion against a recording clipboard and a recording keyboard on a manual clock,
 * so each clipboard write and each key stroke is logged with its milliseconds since the start.
 * runToEnd starts the insertion task detached, advances the clock in 10 ms steps until the task
 * ends, and returns the error message it ended with. Tests compare whole timelines, which fixes
 * the waits; in the cases, a write or Tab is followed by 50 ms, and a paste or Enter by 1000 ms.
 * Other cases hold a watched key down, make one step fail, or slow down the clipboard write.
 */
#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/models/patient.h"
#include "app/providers/note_preferences_providers.h"
#include "app/scribe/copy_note.h"
#include "app/scribe/note_insertion.h"
#include "async/detached.h"
#include "async/loop.h"
#include "async/manual_scheduler.h"

namespace zovra::app {
namespace {

using namespace std::chrono_literals;
using desktop_bridge::ClipboardItem;
using keyboard_input::KeyAction;
using keyboard_input::PhysicalKey;

// What reached the clipboard and the keyboard, one line per write or key stroke with the
// milliseconds since the insertion started: "1050 Enter".
class Timeline {
 public:
  explicit Timeline(async::ManualScheduler& clock) : _clock(clock), _start(clock.now()) {}

  void restart() {
    lines.clear();
    _start = _clock.now();
  }

  // msecsTo gives how far the manual clock has moved since the last restart().
  void add(const std::string& what) { lines.push_back(std::to_string(_start.msecsTo(_clock.now())) + " " + what); }

  std::vector<std::string> lines;

 private:
  async::ManualScheduler& _clock;
  QDateTime _start;
};

// A clipboard-only desktop bridge whose hot-key calls throw or do nothing.
class RecordingClipboard final : public desktop_bridge::DesktopBridgePlugin {
 public:
  explicit RecordingClipboard(Timeline& timeline) : _timeline(timeline) {}

  QCoro::Task<desktop_bridge::HotKeyHandle> registerHotKey(desktop_bridge::HotKey) override {
    throw desktop_bridge::DesktopBridgeError("not a hot-key test");
  }
  QCoro::Task<void> releaseHotKey(desktop_bridge::HotKeyHandle) override { co_return; }
  async::Stream<desktop_bridge::HotKeyPress> hotKeyPresses() const override { return {}; }
  // Logs only the first item's text, and only once the write completes: after one turn, then after
  // writeTime on the clock. A failing write throws before logging, so it leaves no line.
  QCoro::Task<void> writeClipboard(std::vector<ClipboardItem> items) override {
    // Every write completes on a later turn, never inside the step that started it.
    co_await async::nextTurn();
    if (writeTime > 0ms) co_await async::scheduler().delay(writeTime);
    if (failing) throw desktop_bridge::DesktopBridgeError("the clipboard is gone");
    _timeline.add("clipboard " + items.at(0).text);
  }

  bool failing = false;
  // How long a write takes to complete.
  std::chrono::milliseconds writeTime{0};

 private:
  Timeline& _timeline;
};

// Names each key stroke once all its keys are up again ("Ctrl+V"); can fail one key's press,
// and hold one key down for the physician.
class RecordingKeyboard final : public keyboard_input::KeyboardInput {
 public:
  RecordingKeyboard(Timeline& timeline, async::ManualScheduler& clock) : _timeline(timeline), _clock(clock) {}

  // Reports the held key only while the clock is before heldUntil and the key is among those asked
  // about; otherwise every key counts as up.
  std::optional<PhysicalKey> heldKey(const std::vector<PhysicalKey>& keys) override {
    if (!held || _clock.now() >= heldUntil || std::find(keys.begin(), keys.end(), *held) == keys.end()) {
      return std::nullopt;
    }
    return held;
  }

  // Down until the clock reaches `heldUntil`.
  std::optional<PhysicalKey> held;
  QDateTime heldUntil;

  void sendKeyEvent(PhysicalKey key, KeyAction action) override {
    // Throws before anything is recorded, so the failing key's stroke never appears.
    if (action == KeyAction::press && key == failingPress) throw keyboard_input::KeyboardInputError("no XTEST");
    if (action == KeyAction::press) {
      _stroke += (_stroke.empty() ? "" : "+") + name(key);
      ++_down;
    } else if (--_down == 0) {
      _timeline.add(std::exchange(_stroke, ""));
    }
  }

  std::optional<PhysicalKey> failingPress;

 private:
  // Only the left control key is renamed; every other key uses keyName.
  static std::string name(PhysicalKey key) { return key == PhysicalKey::controlLeft ? "Ctrl" : keyboard_input::keyName(key); }

  Timeline& _timeline;
  async::ManualScheduler& _clock;
  std::string _stroke;
  int _down = 0;
};

// Every note section is filled. ros has two lines, which are pasted as one text joined by a
// newline, as the default-order case shows.
Patient patientWithNote() {
  return Patient::empty().copyWith([](PatientFields& fields) {
    fields.id = "p1";
    fields.history = "HPI";
    fields.ros = std::vector<std::string>{"ROS 1", "ROS 2"};
    fields.physicalExam = std::vector<std::string>{"PE"};
    fields.procedures = "PROC";
    fields.reassessments = "REASS";
    fields.assessmentAndPlan = "A&P";
  });
}

class NoteInsertionWalk : public ::testing::Test {
 protected:
  // Runs `task` to its end on the manual clock; the error it ended with, if any.
  std::optional<std::string> runToEnd(QCoro::Task<void> task) {
    std::optional<std::string> error;
    bool done = false;
    async::startDetached(run(std::move(task), timeline, error, done));
    // At most 1000 steps of 10 ms, ten seconds of clock time, before the walk counts as stuck.
    for (int step = 0; step < 1000 && !done; ++step) clock->advance(10ms);
    EXPECT_TRUE(done) << "the insertion never ended";
    return error;
  }

  // Logs "done" only on success, turns any std::exception into the error text, and sets done
  // either way, so runToEnd's loop stops.
  static QCoro::Task<void> run(QCoro::Task<void> task, Timeline& timeline, std::optional<std::string>& error,
                               bool& done) {
    try {
      co_await std::move(task);
      timeline.add("done");
    } catch (const std::exception& failure) {
      error = failure.what();
    }
    done = true;
  }

  // Runs the walk to its end on the manual clock; the error it ended with, if any.
  std::optional<std::string> walk(std::vector<std::string> order, const std::string& prelim = "..prelim",
                                  const Patient& patient = patientWithNote()) {
    // Clears the lines of earlier cases in the same test. The focus check reads ownWindowFocused
    // whenever the insertion calls it.
    timeline.restart();
    NoteInsertion insertion(clipboard, keyboard, [this] { return ownWindowFocused; }, watched);
    return runToEnd(insertion.insertNote(std::move(order), noteInsertionItems(patient, prelim),
                                         [&prelim] { return prelim; }));
  }

  std::shared_ptr<async::ManualScheduler> clock = std::make_shared<async::ManualScheduler>();
  async::ScopedScheduler scopedClock{clock};
  Timeline timeline{*clock};
  std::shared_ptr<RecordingClipboard> clipboard = std::make_shared<RecordingClipboard>(timeline);
  std::shared_ptr<RecordingKeyboard> keyboard = std::make_shared<RecordingKeyboard>(timeline, *clock);
  bool ownWindowFocused = false;
  // The keys that must be up before each key of the note.
  std::vector<PhysicalKey> watched{PhysicalKey::f10, PhysicalKey::controlLeft, PhysicalKey::controlRight,
                                   PhysicalKey::f11, PhysicalKey::f12};
};

TEST_F(NoteInsertionWalk, PerformsEachEntryOfTheOrderWithItsWaits) {
  struct Case {
    const char* name;
    std::vector<std::string> order;
    std::string prelim;
    std::vector<std::string> timeline;
  };
  // After PROC the default order has two Tabs, 50 ms apart. The last section has no Tab after it,
  // so "done" comes 1000 ms after its paste.
  const std::vector<Case> cases = {
      {"the default order",
       NoteInsertionOrderPref::defaultOrder(),
       "..prelim",
       {"0 clipboard ..prelim", "50 Ctrl+V", "1050 Enter",                       //
        "2050 clipboard HPI", "2100 Ctrl+V", "3100 Tab",                          //
        "3150 clipboard ROS 1\nROS 2", "3200 Ctrl+V", "4200 Tab",                //
        "4250 clipboard PE", "4300 Ctrl+V", "5300 Tab",                           //
        "5350 clipboard PROC", "5400 Ctrl+V", "6400 Tab", "6450 Tab",             //
        "6500 clipboard REASS", "6550 Ctrl+V", "7550 Tab",                        //
        "7600 clipboard A&P", "7650 Ctrl+V", "8650 done"}},
      {"only tabs", {"tab", "tab", "tab"}, "..prelim", {"0 Tab", "50 Tab", "100 Tab", "150 done"}},
      {"entries that differ in any character are skipped",
       {"reassessments", "History", "assessmentAndPlan ", "Tab", "", "reassessment", "prelims"},
       "..prelim",
       {"0 clipboard REASS", "50 Ctrl+V", "1050 done"}},
      {"an empty prelim is skipped with its waits", {"prelim", "tab", "prelim"}, "", {"0 Tab", "50 done"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(walk(c.order, c.prelim), std::nullopt);
    EXPECT_EQ(timeline.lines, c.timeline);
  }
}

TEST_F(NoteInsertionWalk, EachKeyWaitsUntilTheWatchedKeysAreUp) {
  struct Case {
    const char* name;
    PhysicalKey key;
    std::chrono::milliseconds heldFor;
    std::vector<std::string> timeline;
  };
  // A watched key still down delays the next key stroke until the key is up; holding F10 for 1500
  // ms moves the paste from 50 to 1510, and the later waits follow as usual. Tab is not watched,
  // so holding it changes nothing.
  const std::vector<Case> cases = {
      {"the insertion key held after its press",
       PhysicalKey::f10,
       1500ms,
       {"0 clipboard ..prelim", "1510 Ctrl+V", "2510 Enter", "3510 Tab", "3560 done"}},
      {"the control key of the press held", PhysicalKey::controlRight, 100ms,
       {"0 clipboard ..prelim", "110 Ctrl+V", "1110 Enter", "2110 Tab", "2160 done"}},
      {"another hot key pressed during the walk", PhysicalKey::f11, 1300ms,
       {"0 clipboard ..prelim", "1310 Ctrl+V", "2310 Enter", "3310 Tab", "3360 done"}},
      {"a key nobody watches", PhysicalKey::tab, 4000ms,
       {"0 clipboard ..prelim", "50 Ctrl+V", "1050 Enter", "2050 Tab", "2100 done"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    keyboard->held = c.key;
    keyboard->heldUntil = clock->now().addMSecs(c.heldFor.count());
    EXPECT_EQ(walk({"prelim", "tab"}), std::nullopt);
    EXPECT_EQ(timeline.lines, c.timeline);
  }
}

TEST_F(NoteInsertionWalk, AKeyHeldPastTheLimitEndsTheWalkBeforeItsNextKey) {
  keyboard->held = PhysicalKey::f10;
  // Held for 60 s, far past the 1500 ms that was waited out above; the walk ends with a message
  // naming the key, before the paste.
  keyboard->heldUntil = clock->now().addSecs(60);
  EXPECT_EQ(walk({"prelim", "tab"}), "F10 was held down. Let go of it, then insert the note again.");
  EXPECT_EQ(timeline.lines, std::vector<std::string>{"0 clipboard ..prelim"});
}

TEST_F(NoteInsertionWalk, TakesEmptyTextForSectionsThePatientLacks) {
  const Patient bare = Patient::empty().copyWith([](PatientFields& fields) { fields.id = "p2"; });
  // Sections the patient lacks are written as empty text and still pasted, with the usual waits.
  EXPECT_EQ(walk({"history", "ros"}, "x", bare), std::nullopt);
  EXPECT_EQ(timeline.lines,
            (std::vector<std::string>{"0 clipboard ", "50 Ctrl+V", "1050 clipboard ", "1100 Ctrl+V", "2100 done"}));
}

TEST_F(NoteInsertionWalk, StopsAtTheFirstFailure) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::string error;
    std::vector<std::string> timeline;
  };
  const std::vector<Case> cases = {
      {"a key that cannot be sent",
       [this] { keyboard->failingPress = PhysicalKey::enter; },
       "no XTEST",
       {"0 clipboard ..prelim", "50 Ctrl+V"}},
      {"the focus in our own window",
       [this] { ownWindowFocused = true; },
       "Click into the record application first, then insert the note.",
       {"0 clipboard ..prelim"}},
      {"a clipboard that cannot be written",
       [this] { clipboard->failing = true; },
       "the clipboard is gone",
       {}},
  };
  // Each case first resets all three switches and then sets one. A failing Enter stops after the
  // paste, focus in our own window stops before the first key stroke, and a failing write stops
  // before anything is logged.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    keyboard->failingPress.reset();
    ownWindowFocused = false;
    clipboard->failing = false;
    c.arrange();
    EXPECT_EQ(walk({"prelim", "tab", "history"}), c.error);
    EXPECT_EQ(timeline.lines, c.timeline);
  }
}

TEST_F(NoteInsertionWalk, PastesTheWholeNoteOnlyOnceItsWriteHasCompleted) {
  clipboard->writeTime = 200ms;
  timeline.restart();
  // No watched keys are given here. With a 200 ms write, the paste comes 50 ms after the write
  // completes, and "done" follows at once, without the 1000 ms wait.
  NoteInsertion insertion(clipboard, keyboard, [] { return false; });
  EXPECT_EQ(runToEnd(insertion.pasteWholeNote(patientWithNote())), std::nullopt);
  EXPECT_EQ(timeline.lines, (std::vector<std::string>{"200 clipboard " + wholeNoteText(patientWithNote()),
                                                      "250 Ctrl+V", "250 done"}));
}

}  // namespace
}  // namespace zovra::app
