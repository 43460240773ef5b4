/*
 * A QLayout that wraps its items into rows. setGeometry and heightForWidth share one pass,
 * arrange, which either places the items or only measures them, so the height reported for a width
 * matches the placement later made at that width. The layout deletes the items it still holds when
 * destroyed; takeAt hands an item back to the caller without deleting it.
 */
#include "app/widgets/flow_layout.h"

#include <algorithm>

#include <QWidget>

namespace zovra::app {

FlowLayout::FlowLayout(QWidget* parent, int horizontalSpacing, int verticalSpacing)
    : QLayout(parent), _horizontalSpacing(horizontalSpacing), _verticalSpacing(verticalSpacing) {
  setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
  for (QLayoutItem* item : _items) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { _items.push_back(item); }

QLayoutItem* FlowLayout::itemAt(int index) const {
  // An out-of-range index gives nullptr, which is how QLayout callers detect the end when walking
  // items.
  return index >= 0 && index < count() ? _items[static_cast<std::size_t>(index)] : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
  if (index < 0 || index >= count()) return nullptr;
  QLayoutItem* item = _items[static_cast<std::size_t>(index)];
  _items.erase(_items.begin() + index);
  // Marks the layout dirty so the parent lays it out again without the taken item.
  invalidate();
  return item;
}

int FlowLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

QSize FlowLayout::sizeHint() const {
  // Side by side when given the room.
  int width = 0;
  int height = 0;
  for (QLayoutItem* item : _items) {
    if (item->isEmpty()) continue;
    width += item->sizeHint().width() + (width ? _horizontalSpacing : 0);
    height = std::max(height, item->sizeHint().height());
  }
  const QMargins margins = contentsMargins();
  return {width + margins.left() + margins.right(), height + margins.top() + margins.bottom()};
}

QSize FlowLayout::minimumSize() const {
  QSize size;
  // The minimum is the widest and the tallest single item, since at a narrow width every item can
  // end up on a row of its own.
  for (QLayoutItem* item : _items) size = size.expandedTo(item->minimumSize());
  const QMargins margins = contentsMargins();
  return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

void FlowLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool apply) const {
  const QRect area = rect.marginsRemoved(contentsMargins());
  struct Placed {
    QLayoutItem* item;
    QSize size;
  };
  std::vector<std::vector<Placed>> rows(1);
  int rowWidth = 0;
  for (QLayoutItem* item : _items) {
    if (item->isEmpty()) continue;
    QSize size = item->sizeHint();
    // An item wider than the area is narrowed to it. If the item supports height-for-width, its
    // height is then recomputed for that narrower width.
    size.setWidth(std::min(size.width(), area.width()));
    if (item->hasHeightForWidth()) size.setHeight(item->heightForWidth(size.width()));
    const int needed = rowWidth == 0 ? size.width() : rowWidth + _horizontalSpacing + size.width();
    // Starts a new row only when the current one already holds an item, so an item that fits
    // nowhere still gets a row to itself. For example, in an area 300 wide with spacing 16, items
    // 120, 120 and 80 wide give row widths of 120, then 256, then 352; since 352 exceeds 300, the
    // 80 starts row two.
    if (rowWidth > 0 && needed > area.width()) {
      rows.emplace_back();
      rowWidth = size.width();
    } else {
      rowWidth = needed;
    }
    rows.back().push_back({item, size});
  }
  int y = area.top();
  for (const auto& row : rows) {
    if (row.empty()) continue;
    int rowHeight = 0;
    for (const Placed& placed : row) rowHeight = std::max(rowHeight, placed.size.height());
    int x = area.left();
    for (const Placed& placed : row) {
      if (apply) {
        // Centres the item vertically in its row; a 20-high item in a 32-high row goes 6 below the
        // row's top.
        const int top = y + (rowHeight - placed.size.height()) / 2;
        placed.item->setGeometry(QRect(QPoint(x, top), placed.size));
      }
      x += placed.size.width() + _horizontalSpacing;
    }
    y += rowHeight + _verticalSpacing;
  }
  const QMargins margins = contentsMargins();
  // Removes the vertical spacing added after the last row, then adds the margins back. With no
  // visible items, y - spacing - top is negative, so the max makes the content height 0.
  return std::max(0, y - _verticalSpacing - area.top()) + margins.top() + margins.bottom();
}

}  // namespace zovra::app
