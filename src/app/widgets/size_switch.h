#pragma once

#include <functional>
#include <memory>

#include <QPointer>
#include <QWidget>

namespace zovra::app {

// Shows one of two layouts after a size: the full one from `threshold` pixels up, the compact
// one below. Each layout is built anew when it is switched to; state that must survive a switch
// belongs to the owner of the switch, not to the layouts.
class SizeSwitch final : public QWidget {
 public:
  using Builder = std::function<std::unique_ptr<QWidget>()>;

  enum class Measure {
    // The height of the window the switch is in (the strip-sized window is compact): decided
    // at once, and again whenever that window is resized.
    windowHeight,
    // The width the switch is given: decided at every layout, so that resizing the window
    // switches the layout without a navigation; the first layout is built once the width is known.
    ownWidth,
  };

  // Below this window height the gate screens and the rail's header are compact.
  static constexpr int kCompactBelow = 200;

  SizeSwitch(Measure measure, int threshold, Builder full, Builder compact, QWidget* parent = nullptr);

  bool isCompact() const { return _compact; }
  // Builds the current layout anew, for a change of what it shows.
  void rebuild();
  QWidget* current() const { return _current; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  bool compactNow() const;
  void watchWindow();
  void choose(bool force = false);

  Measure _measure;
  int _threshold;
  Builder _full;
  Builder _compactBuilder;
  bool _compact = false;
  QWidget* _current = nullptr;
  QPointer<QWidget> _window;
};

}  // namespace zovra::app
