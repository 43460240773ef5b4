/*
 * Integration tests for the note preferences tab of the settings dialog, built on
 * SettingsDialogTest, with values checked in the user's stored record. The NotePreferences fixture
 * opens the dialog, waits for the window and the account preferences, selects the tab and looks up
 * the insertion order manager. Its helpers scroll every target into view before clicking it, type
 * into labelled fields, move focus to trigger saves, poll stored keys, and drag rows by their
 * handles. The tests cover save on focus loss, compaction of example notes, the sequence editor's
 * add, remove, menu, drag and reset actions, and how failed writes are reported.
 */
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QLabel>
#include <QScrollArea>
#include <QTest>
#include <gtest/gtest.h>

#include "app/features/settings/note_insertion_order_manager.h"
#include "app/features/settings/preference_text_field.h"
#include "app/providers/note_preferences_providers.h"
#include "app/widgets/button.h"
#include "routing/overlay_layer.h"
#include "integration/settings/settings_fixture.h"
#include "support/account_preferences_loaded.h"
#include "support/console_capture.h"

namespace zovra::app {
namespace {

using backend::Value;
using backend::ValueList;

// Keeps only the keys, so a comparison ignores the per-entry ids.
std::vector<std::string> keysOf(const std::vector<NoteOrderItem>& items) {
  std::vector<std::string> keys;
  for (const auto& item : items) keys.push_back(item.key);
  return keys;
}

// Builds the stored form of a string list; an empty input gives an empty list value.
Value listValue(const std::vector<std::string>& keys) {
  ValueList values;
  for (const auto& key : keys) values.push_back(Value(key));
  return Value(values);
}

class NotePreferences : public SettingsDialogTest {
 protected:
  // With a record, the dialog opens on that record; with nullopt, it opens on whatever the store
  // already holds.
  void openNotePreferences(const std::optional<backend::ValueMap>& record) {
    if (record) {
      open(*record);
    } else {
      openOnStoredRecord();
    }
    shown->window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&shown->window));
    // The account preferences must be loaded before the tab is selected, so the fields start from
    // stored values.
    async::blockingWait(testing::accountPreferencesLoaded(root));
    select(SettingsTab::notePrefs);
    manager = dialog->findChild<NoteInsertionOrderManager*>(QStringLiteral("NoteInsertionOrderManager"));
  }

  // Scrolls the page to `widget`: a click goes where the pointer is, as the user's would.
  QWidget* visible(QWidget* widget) const {
    // Keeps a 10-pixel margin around the widget inside the settings page's scroll area.
    find<QScrollArea>("SettingsPage")->ensureWidgetVisible(widget, 10, 10);
    QApplication::processEvents();
    return widget;
  }

  PreferenceTextField* field(const char* label) const { return find<PreferenceTextField>(label); }

  // Clicks into the field's editor and replaces its text by typing.
  void type(const char* label, const QString& text) {
    QWidget* editor = visible(field(label)->editor());
    QTest::mouseClick(editor, Qt::LeftButton);
    // Checks focus before typing, so the keystrokes cannot land in another widget.
    ASSERT_TRUE(editor->hasFocus()) << label;
    // Ctrl+A then Delete clears the old text. Splitting "" yields a single empty line, so typing
    // "" leaves the field empty, while "a\nb" types a, then Return, then b.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Delete);
    const QStringList lines = text.split('\n');
    for (qsizetype line = 0; line < lines.size(); ++line) {
      if (line > 0) QTest::keyClick(editor, Qt::Key_Return);
      QTest::keyClicks(editor, lines[line]);
    }
  }

  void focus(const char* label) {
    // A null dialog means an earlier click closed it.
    ASSERT_TRUE(dialog) << "a click went outside the dialog";
    // Clicking another field takes focus from the current one, and losing focus is what triggers a
    // save.
    QTest::mouseClick(visible(field(label)->editor()), Qt::LeftButton);
    QApplication::processEvents();
  }

  Value stored(const std::string& key) const {
    const backend::ValueMap record = read("users/" + uid);
    const auto found = record.find(key);
    // A missing key gives a default Value, which the tests read through isNull as nothing saved.
    return found == record.end() ? Value() : found->second;
  }

  bool waitStored(const std::string& key, const Value& value) const {
    // Polls the store for up to 10 seconds, because writes complete asynchronously.
    return QTest::qWaitFor([&] { return stored(key) == value; }, 10000);
  }

  QWidget* handleOf(std::size_t index) const {
    // Finds the row by the id of the entry at index and returns its child named DragHandle.
    return manager->rowOf(manager->items()[index].id)->findChild<QWidget*>(QStringLiteral("DragHandle"));
  }

  // Presses the entry's handle and moves it to the lower part of the row at `over`.
  void dragHandle(std::size_t index, std::size_t over) {
    QWidget* handle = visible(handleOf(index));
    const QWidget* target = manager->rowOf(manager->items()[over].id);
    // Aims at the horizontal middle of the target row, 3 pixels above its bottom, converted
    // through global coordinates into the handle's own coordinates.
    const QPoint to = handle->mapFromGlobal(target->mapToGlobal(QPoint(target->width() / 2, target->height() - 3)));
    QTest::mousePress(handle, Qt::LeftButton, {}, handle->rect().center());
    // A 12-pixel move down comes before the move to the target.
    QTest::mouseMove(handle, handle->rect().center() + QPoint(0, 12));
    QTest::mouseMove(handle, to);
  }

  void drop(std::size_t index, std::size_t over) {
    QWidget* handle = handleOf(index);
    // The target is looked up again from the current items, because the rows may have been rebuilt
    // during the drag.
    const QWidget* target = manager->rowOf(manager->items()[over].id);
    QTest::mouseRelease(handle, Qt::LeftButton, {},
                        handle->mapFromGlobal(target->mapToGlobal(QPoint(target->width() / 2, target->height() - 3))));
    QApplication::processEvents();
  }

  NoteInsertionOrderManager* manager = nullptr;
};

TEST_F(NotePreferences, FieldsSaveOnFocusLossOnlyWhenChangedAndKeepWhatIsBeingTyped) {
  openNotePreferences(with(kUser, {{"historyPref", "Brief."}}));
  // Prelim has no stored value, so it shows the default phrase.
  EXPECT_EQ(field("Prelim")->text(), "..prelim") << "the default phrase";
  EXPECT_EQ(field("History")->text(), "Brief.");
  EXPECT_TRUE(shown->picture("settings-note-prefs"));

  // Captures console output to check that leaving the field logs both the focus loss and the save.
  test_support::ConsoleCapture console;
  type("History", "Chest pain since 6 am.\nNo fever.");
  focus("ROS");
  EXPECT_TRUE(waitStored("historyPref", Value("Chest pain since 6 am.\nNo fever."))) << "saved as typed";
  EXPECT_TRUE(console.printed("focus lost"));
  EXPECT_TRUE(console.printed("saving"));

  focus("Physical Exam");
  // Focusing Physical Exam first means that field is only passed through, never edited.
  type("Prelim", "");
  focus("Procedures");
  EXPECT_TRUE(waitStored("prelimPref", Value(""))) << "an emptied field saves the empty text";
  // ROS and Physical Exam were focused but never changed, so neither key exists in the record.
  EXPECT_TRUE(stored("rosPref").isNull() && stored("physicalExamPref").isNull()) << "unchanged fields save nothing";

  // A store change reaches the fields that are not being typed in, and spares the one that is.
  type("ROS", "Negative except as noted");
  async::blockingWait(root->notifier(rosPrefProvider)->setString("from another device"));
  async::blockingWait(root->notifier(physicalExamPrefProvider)->setString("Alert, oriented."));
  QApplication::processEvents();
  EXPECT_EQ(field("ROS")->text(), "Negative except as noted");
  EXPECT_EQ(field("Physical Exam")->text(), "Alert, oriented.");

  // Leaving the tab with typed text saves it.
  select(SettingsTab::about);
  EXPECT_TRUE(waitStored("rosPref", Value("Negative except as noted")));
}

TEST_F(NotePreferences, ExampleNotesAreStoredCompactAndTheFieldsShowTheStoredList) {
  openNotePreferences(kUser);
  // Only the third field gets text, yet the stored list holds one element; the fields then
  // redisplay it from the first slot.
  type("Example Note 3", "Third example");
  focus("Example Note 1");
  ASSERT_TRUE(waitStored("exampleNotes", listValue({"Third example"})));
  EXPECT_TRUE(QTest::qWaitFor([&] { return field("Example Note 1")->text() == "Third example"; }, 5000));
  EXPECT_EQ(field("Example Note 3")->text(), "");

  type("Example Note 2", "Second example");
  focus("Example Note 3");
  ASSERT_TRUE(waitStored("exampleNotes", listValue({"Third example", "Second example"})));
  // Emptying the first note removes it from the list, so ["Third example", "Second example"]
  // becomes ["Second example"].
  type("Example Note 1", "");
  focus("Example Note 3");
  ASSERT_TRUE(waitStored("exampleNotes", listValue({"Second example"})));
  EXPECT_TRUE(QTest::qWaitFor([&] { return field("Example Note 1")->text() == "Second example"; }, 5000))
      << "the later note moves up";
  EXPECT_EQ(field("Example Note 2")->text(), "");
  EXPECT_TRUE(shown->picture("settings-note-prefs-examples"));
}

TEST_F(NotePreferences, TheSequenceEditorShowsEachEditAtOnceAndStoresTheWholeList) {
  openNotePreferences(kUser);
  const std::vector<std::string> defaults = NoteInsertionOrderPref::defaultOrder();
  ASSERT_EQ(keysOf(manager->items()), defaults);
  std::set<std::string> ids;
  for (const auto& item : manager->items()) ids.insert(item.id);
  // The defaults may repeat the "tab" key, but every entry must have its own id.
  EXPECT_EQ(ids.size(), defaults.size()) << "each \"tab\" entry is an entry of its own";
  EXPECT_EQ(manager->sectionButton()->text(), "All Sections Added");
  EXPECT_FALSE(manager->sectionButton()->isEnabled());
  EXPECT_EQ(manager->sectionButton()->toolTip(), "All sections are currently included");

  QTest::mouseClick(visible(find("AddTab")), Qt::LeftButton);
  std::vector<std::string> expected = defaults;
  expected.push_back("tab");
  // The new entry appears at once; the store catches up afterwards.
  EXPECT_EQ(keysOf(manager->items()), expected) << "shown before the write completes";
  ASSERT_TRUE(waitStored("noteInsertionOrder", listValue(expected)));

  // Removing "ros" offers it in the menu; choosing it appends it.
  const std::string rosId = manager->items()[3].id;
  QTest::mouseClick(visible(manager->rowOf(rosId)->findChild<QWidget*>(QStringLiteral("RemoveEntry"))),
                    Qt::LeftButton);
  expected.erase(expected.begin() + 3);
  EXPECT_EQ(keysOf(manager->items()), expected);
  EXPECT_EQ(manager->sectionButton()->text(), "Add Section (1)");
  EXPECT_EQ(manager->sectionButton()->toolTip(), "Add a note section");
  QTest::mouseClick(visible(manager->sectionButton()), Qt::LeftButton);
  const auto overlays = shown->window.findChildren<QWidget*>(QStringLiteral("Overlay"));
  // Two overlays are open: the dialog and the menu above it. The menu is the last one found.
  ASSERT_EQ(overlays.size(), 2) << "the dialog and the menu above it";
  EXPECT_TRUE(shown->picture("settings-note-order-menu"));
  const auto entries = static_cast<routing::Overlay*>(overlays.back())->content()->findChildren<QWidget*>();
  // ros is the only missing section, and the first child of the menu's content is clicked to add
  // it.
  QTest::mouseClick(entries[0], Qt::LeftButton);
  expected.push_back("ros");
  EXPECT_EQ(keysOf(manager->items()), expected);
  ASSERT_TRUE(waitStored("noteInsertionOrder", listValue(expected)));

  // The handle drags: the first entry dropped below the second swaps them; the rest of a row
  // starts no drag.
  const std::string first = manager->items()[0].id;
  dragHandle(0, 1);
  EXPECT_EQ(manager->dragging(), first);
  EXPECT_TRUE(shown->picture("settings-note-order-dragging"));
  drop(0, 1);
  // Dropping the first entry on the lower part of the second swaps the two keys.
  std::swap(expected[0], expected[1]);
  EXPECT_EQ(keysOf(manager->items()), expected);
  EXPECT_EQ(manager->items()[1].id, first) << "the entry keeps its id";
  ASSERT_TRUE(waitStored("noteInsertionOrder", listValue(expected)));
  QWidget* title = visible(manager->rowOf(manager->items()[2].id)->findChild<QLabel*>(QStringLiteral("TileTitle")));
  // Pressing on a row's title and moving 80 pixels must not start a drag or reorder anything.
  QTest::mousePress(title, Qt::LeftButton);
  QTest::mouseMove(title, QPoint(5, 80));
  QTest::mouseRelease(title, Qt::LeftButton, {}, QPoint(5, 80));
  EXPECT_FALSE(manager->dragging().has_value());
  EXPECT_EQ(keysOf(manager->items()), expected);

  // Another list from the store during a drag ends the drag; the drop then moves nothing.
  dragHandle(2, 4);
  ASSERT_TRUE(manager->dragging().has_value());
  QWidget* handle = handleOf(2);
  // A new list arrives from the store while entry 2 is being dragged.
  async::blockingWait(root->notifier(noteInsertionOrderPrefProvider)->setOrder({"history", "tab", "prelim"}));
  QApplication::processEvents();
  EXPECT_FALSE(manager->dragging().has_value());
  EXPECT_EQ(keysOf(manager->items()), (std::vector<std::string>{"history", "tab", "prelim"}));
  (void)handle;  // gone with its row

  // Removing every entry stores the empty list and shows the empty box.
  while (!manager->items().empty()) {
    QTest::mouseClick(
        visible(manager->rowOf(manager->items()[0].id)->findChild<QWidget*>(QStringLiteral("RemoveEntry"))),
        Qt::LeftButton);
  }
  EXPECT_NE(find("EmptySequence"), nullptr);
  ASSERT_TRUE(waitStored("noteInsertionOrder", listValue({})));
  EXPECT_TRUE(shown->picture("settings-note-order-empty"));

  // Reset stores the default order, and the editor then shows it.
  QTest::mouseClick(visible(find("ResetToDefault")), Qt::LeftButton);
  ASSERT_TRUE(waitStored("noteInsertionOrder", listValue(defaults)));
  EXPECT_TRUE(QTest::qWaitFor([&] { return keysOf(manager->items()) == defaults; }, 5000));
}

TEST_F(NotePreferences, FailedWritesAreShownAndTheEditorShowsTheStoredListAgain) {
  // A user whose writes the database refuses.
  const std::string readonly = signIn("read-only", "readonly@example.com");
  signIn("ann-doc", "ann@example.com");
  write("users/" + readonly, with(kUser, {{"email", "readonly@example.com"}}));
  uid = signIn("read-only", "readonly@example.com");
  openNotePreferences(std::nullopt);
  const std::vector<std::string> defaults = NoteInsertionOrderPref::defaultOrder();

  QTest::mouseClick(visible(find("AddTab")), Qt::LeftButton);
  // The added entry shows at once, before the write is refused.
  EXPECT_EQ(manager->items().size(), defaults.size() + 1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return messageArea.currentMessage().has_value(); }, 10000));
  // rfind at position 0 returning 0 checks that the message starts with "Could not save: ".
  EXPECT_EQ(messageArea.currentMessage()->rfind("Could not save: ", 0), 0u) << *messageArea.currentMessage();
  // After the refused write, the editor falls back to the stored list, which is the default order.
  EXPECT_TRUE(QTest::qWaitFor([&] { return keysOf(manager->items()) == defaults; }, 5000));

  type("History", "Kept after a failed save");
  focus("ROS");
  // A message is still showing, so the second refused save waits in the queue behind it.
  EXPECT_TRUE(QTest::qWaitFor([&] { return messageArea.waitingCount() > 0; }, 10000)) << "the second failure queued";
  EXPECT_EQ(field("History")->text(), "Kept after a failed save") << "the typed text stays";
}

}  // namespace
}  // namespace zovra::app
