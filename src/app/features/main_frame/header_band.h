#pragma once

#include <QWidget>

namespace zovra::app {

// The raised band across the top of the rail and of the pane beside it: the surface colour
// with a soft shadow along its lower edge, 56 pixels high, so that the two line up.
class HeaderBand final : public QWidget {
 public:
  static constexpr int kHeight = 56;
  static constexpr int kShadow = 4;

  explicit HeaderBand(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace zovra::app
