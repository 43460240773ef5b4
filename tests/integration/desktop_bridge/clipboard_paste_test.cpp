/*
 * Tests the desktop bridge's clipboard writes as seen by a separate paste target process and by
 * this process's QGuiApplication clipboard. `write` blocks until a single-item write ends. `paste`
 * sends Control+V through the system keyboard found on the engine. PasteTarget starts the target
 * program, and its `waitFor` returns a field report once the given predicate holds. The tests
 * cover text arriving exactly, refused writes leaving the clipboard as it was, and an empty write
 * clearing it.
 */
#include <string>
#include <utility>
#include <vector>

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <gtest/gtest.h>

#include "async/blocking_wait.h"
#include "bridge_on_engine.h"
#include "support/paste_target_process.h"

namespace zovra::desktop_bridge {
namespace {

using keyboard_input::PhysicalKey;

using test_support::FieldReport;

struct PasteTarget : test_support::PasteTarget {
  // Passes PASTE_TARGET to the base class, so each test builds its target with no arguments.
  PasteTarget() : test_support::PasteTarget(PASTE_TARGET) {}
};

void write(DesktopBridgePlugin& bridge, const std::string& text) {
  async::blockingWait(bridge.writeClipboard({ClipboardItem{text}}));
}

void paste(const BridgeOnEngine& owner) { owner.keyboard().sendKeyStroke(PhysicalKey::keyV, {.control = true}); }

TEST(ClipboardPaste, EachSectionArrivesInItsFieldAsTheExactText) {
  // Umlauts, a check mark, an em dash and line breaks test that the text arrives byte for byte,
  // not merely as ASCII.
  const std::string prelim = "Patient: Müller, BP 120/80 ✓";
  const std::string section = "Review of Systems:\nNo fever — négatif.\nDouleur 3/10 ✓";
  BridgeOnEngine owner;
  PasteTarget target;

  write(owner.bridge(), prelim);
  paste(owner);
  auto fields = target.waitFor([&](const FieldReport& f) { return f.first == QString::fromStdString(prelim); });
  EXPECT_EQ(fields.first.toStdString(), prelim);

  // Enter in the first field counts as one returnPressed, and Tab moves focus to "second", so the
  // next pastes land there.
  owner.keyboard().sendKeyStroke(PhysicalKey::enter);
  owner.keyboard().sendKeyStroke(PhysicalKey::tab);
  fields = target.waitFor([](const FieldReport& f) { return f.returnPressed == 1 && f.focus == "second"; });
  EXPECT_EQ(fields.returnPressed, 1);
  EXPECT_EQ(fields.focus, "second");

  // The second paste of the same item reads it again from this process.
  write(owner.bridge(), section);
  paste(owner);
  // The expected text joins the two pastes with "\n", and returnPressed must stay 1, so Enter in
  // the second field becomes a line break.
  owner.keyboard().sendKeyStroke(PhysicalKey::enter);
  paste(owner);
  const std::string twice = section + "\n" + section;
  fields = target.waitFor([&](const FieldReport& f) { return f.second == QString::fromStdString(twice); });
  EXPECT_EQ(fields.second.toStdString(), twice);
  EXPECT_EQ(fields.first.toStdString(), prelim);
  EXPECT_EQ(fields.returnPressed, 1);
}

TEST(Clipboard, ItemsItCannotWriteAreRefusedAndTheClipboardKeepsItsText) {
  BridgeOnEngine owner;
  write(owner.bridge(), "kept ✓");
  // Each entry pairs a write that must be refused with the exact message the DesktopBridgeError
  // must carry.
  const std::vector<std::pair<std::vector<ClipboardItem>, std::string>> refused = {
      {{ClipboardItem{"one"}, ClipboardItem{"two"}},
       "Cannot write 2 items to the clipboard: it holds one item at a time here; write them one by one."},
      {{ClipboardItem{"broken \xC3\x28 text"}}, "Cannot write to the clipboard: the text is not valid UTF-8."},
  };
  for (const auto& [items, message] : refused) {
    try {
      async::blockingWait(owner.bridge().writeClipboard(items));
      ADD_FAILURE() << "the write was accepted: " << message;
    } catch (const DesktopBridgeError& error) {
      EXPECT_EQ(std::string(error.what()), message);
    }
    // Checked after each refusal: the text written before the loop must still be on the system
    // clipboard.
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "kept ✓");
  }
}

TEST(Clipboard, NoItemsEmptyTheClipboard) {
  BridgeOnEngine owner;
  write(owner.bridge(), "something");
  // An empty item list is accepted and clears the clipboard rather than being refused.
  async::blockingWait(owner.bridge().writeClipboard({}));
  EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
}

}  // namespace
}  // namespace zovra::desktop_bridge
