#pragma once

#include <functional>
#include <memory>

#include <QPointer>
#include <QWidget>

namespace zovra::app {

// Shows one of two layouts after the height of the window it is in: the full one from
// `threshold` pixels up, the compact one below (the strip-sized window). Each layout is built
// anew when it is switched to; state that must survive a switch belongs to the owner of the
// switch, not to the layouts.
class HeightSwitch final : public QWidget {
 public:
  using Builder = std::function<std::unique_ptr<QWidget>()>;
  static constexpr int kCompactBelow = 200;

  HeightSwitch(Builder full, Builder compact, QWidget* parent = nullptr, int threshold = kCompactBelow);

  bool isCompact() const { return _compact; }
  // Builds the current layout anew, for a change of what it shows.
  void rebuild();
  QWidget* current() const { return _current; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void watchWindow();
  void choose(bool force = false);

  Builder _full;
  Builder _compactBuilder;
  int _threshold;
  bool _compact = false;
  QWidget* _current = nullptr;
  QPointer<QWidget> _window;
};

}  // namespace zovra::app
