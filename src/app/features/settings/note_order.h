#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include <QString>

#include "app/widgets/icons.h"

namespace zovra::app {

// One entry of the insertion-sequence editor: its key and an id of its own (a random UUID made
// with the entry), which tells two entries of one key apart ("tab" may come many times) while
// one is dragged or removed. The id is never stored.
struct NoteOrderItem {
  std::string id;
  std::string key;

  static NoteOrderItem create(std::string key);
  bool operator==(const NoteOrderItem&) const = default;
};

// How the editor shows a key of the sequence.
struct NoteOrderKeyLook {
  QString title;
  Icon icon;
  bool keyPress;  // "tab"; every other key is shown as a section
};

inline constexpr const char* kTabKey = "tab";

NoteOrderKeyLook noteOrderKeyLook(const std::string& key);

// The section keys the editor can add, in the order its menu offers them.
const std::vector<std::string>& addableSectionKeys();

// `items` with the entry at `oldIndex` taken out and put into the gap `gap` (0 before the
// first entry, size() after the last), both counted before the move: dropping an entry into a
// gap next to itself changes nothing.
template <typename T>
std::vector<T> movedToGap(std::vector<T> items, std::size_t oldIndex, std::size_t gap) {
  if (oldIndex >= items.size() || gap > items.size()) throw std::out_of_range("No such entry or gap in the sequence");
  const std::size_t newIndex = gap > oldIndex ? gap - 1 : gap;
  T moving = std::move(items[oldIndex]);
  items.erase(items.begin() + static_cast<std::ptrdiff_t>(oldIndex));
  items.insert(items.begin() + static_cast<std::ptrdiff_t>(newIndex), std::move(moving));
  return items;
}

}  // namespace zovra::app
