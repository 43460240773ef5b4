#pragma once

#include <functional>
#include <memory>

#include <QWidget>

namespace zovra::app {

// Shows one of two layouts after the width it is given: the full one from `threshold` pixels
// up, the compact one below. Decided at every layout, so resizing the window switches the
// layout without a navigation; each layout is built anew when it is switched to, and the first
// once the width is known.
class WidthSwitch final : public QWidget {
 public:
  using Builder = std::function<std::unique_ptr<QWidget>()>;

  WidthSwitch(int threshold, Builder full, Builder compact, QWidget* parent = nullptr);

  bool isCompact() const { return _compact; }
  QWidget* current() const { return _current; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void choose();

  int _threshold;
  Builder _full;
  Builder _compactBuilder;
  bool _compact = false;
  QWidget* _current = nullptr;
};

}  // namespace zovra::app
