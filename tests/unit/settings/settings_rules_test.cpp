/*
 * Checks the pure settings rules: the sensitivity word and decibel text for a threshold, the hot
 * key legend of each key set, moving a note-order entry into a gap, and the identity and look of
 * note-order entries.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/features/settings/note_order.h"
#include "app/features/settings/settings_rules.h"

namespace zovra::app {
namespace {

// The bounds are inclusive on the Medium side: -40 and -20 are Medium, while -40.5 is already High
// and -19.5 already Low.
TEST(SettingsRules, SensitivityWordsChangeJustBeyondMinus40AndMinus20) {
  const struct {
    double threshold;
    const char* word;
  } cases[] = {{-50.0, "High"}, {-41.0, "High"}, {-40.5, "High"}, {-40.0, "Medium"}, {-30.0, "Medium"},
               {-20.0, "Medium"}, {-19.5, "Low"}, {-19.0, "Low"},  {-10.0, "Low"}};
  for (const auto& c : cases) EXPECT_EQ(sensitivityWord(c.threshold).toStdString(), c.word) << c.threshold;
  EXPECT_EQ(decibelText(-30).toStdString(), "-30.0 dB");
  // The text is rounded to one decimal, so -40.96 shows as -41.0.
  EXPECT_EQ(decibelText(-40.96).toStdString(), "-41.0 dB");
}

TEST(SettingsRules, TheLegendNamesTheKeysOfTheSetInForce) {
  // true selects the set of symbol keys (*, - and /); false selects F12, F11 and F10, with the
  // same Ctrl variants.
  EXPECT_EQ(hotKeyLegend(true).toStdString(),
            "Start/Send Picture: * \nStart on Current Patient: Ctrl+* \nStop/Exit Patient: - \n"
            "Force Stop: Ctrl+- (if started on patient in error) \nInsert Note into ED Template: / \n"
            "Paste Whole Note: Ctrl+/");
  EXPECT_EQ(hotKeyLegend(false).toStdString(),
            "Start/Send Picture: F12 \nStart on Current Patient: Ctrl+F12 \nStop/Exit Patient: F11 \n"
            "Force Stop: Ctrl+F11 (if started on patient in error) \nInsert Note into ED Template: F10 \n"
            "Paste Whole Note: Ctrl+F10");
}

TEST(SettingsRules, ADropIntoAGapCountedBeforeTheMovePlacesTheEntryThere) {
  // Gaps are counted on the order before the move, from 0 above the first entry to 4 after the
  // last; moving to gap i or i + 1 leaves the order unchanged. Example: moving index 0 to gap 2
  // takes out "a", and the gap between "b" and "c" then gives b, a, c, d.
  const std::vector<std::string> order{"a", "b", "c", "d"};
  const struct {
    std::size_t oldIndex;
    std::size_t gap;
    std::vector<std::string> result;
  } cases[] = {
      {0, 0, {"a", "b", "c", "d"}},  // its own gap above
      {0, 1, {"a", "b", "c", "d"}},  // just below itself
      {0, 2, {"b", "a", "c", "d"}},  // below the second: a swap
      {0, 4, {"b", "c", "d", "a"}},  // after the last
      {3, 0, {"d", "a", "b", "c"}},
      {2, 1, {"a", "c", "b", "d"}},
      {1, 3, {"a", "c", "b", "d"}},
      {3, 4, {"a", "b", "c", "d"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(movedToGap(order, c.oldIndex, c.gap), c.result) << c.oldIndex << " -> gap " << c.gap;
  }
  // An index equal to the size, or a gap beyond the size, throws out_of_range rather than
  // clamping.
  EXPECT_THROW(movedToGap(order, 4, 0), std::out_of_range);
  EXPECT_THROW(movedToGap(order, 0, 5), std::out_of_range);
}

TEST(SettingsRules, EntriesOfOneKeyStayDistinctAndUnknownKeysShowThemselves) {
  // Two entries made for one key get different ids, so duplicates of a key can coexist in the
  // order.
  const NoteOrderItem first = NoteOrderItem::create("tab");
  const NoteOrderItem second = NoteOrderItem::create("tab");
  EXPECT_NE(first.id, second.id);
  EXPECT_EQ(first.id.size(), 36u) << "a UUID";
  // Index 14 of the 36-character hyphenated form is the UUID version digit.
  EXPECT_EQ(first.id[14], '4') << "version 4";

  const NoteOrderKeyLook tab = noteOrderKeyLook("tab");
  EXPECT_EQ(tab.title.toStdString(), "Send Tab");
  EXPECT_TRUE(tab.keyPress);
  // A key with no known look falls back to its own name as title, the document icon and no key
  // press.
  const NoteOrderKeyLook unknown = noteOrderKeyLook("socialHistory");
  EXPECT_EQ(unknown.title.toStdString(), "socialHistory");
  EXPECT_EQ(unknown.icon, Icon::document);
  EXPECT_FALSE(unknown.keyPress);
}

}  // namespace
}  // namespace zovra::app
