#pragma once

#include <vector>

#include <QLayout>

namespace zovra::app {

// Lays its items out side by side, left to right, and starts a new row where the next item
// would not fit; each row's items are centred vertically. Reports its height for a width, so
// a parent layout gives it the rows it needs.
class FlowLayout final : public QLayout {
 public:
  explicit FlowLayout(QWidget* parent = nullptr, int horizontalSpacing = 16, int verticalSpacing = 12);
  ~FlowLayout() override;

  void addItem(QLayoutItem* item) override;
  int count() const override { return static_cast<int>(_items.size()); }
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;

  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSize() const override;
  void setGeometry(const QRect& rect) override;

 private:
  // Places the items in `rect` (only measures when `apply` is false); gives the height used.
  int arrange(const QRect& rect, bool apply) const;

  std::vector<QLayoutItem*> _items;
  int _horizontalSpacing;
  int _verticalSpacing;
};

}  // namespace zovra::app
