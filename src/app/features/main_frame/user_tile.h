#pragma once

#include <memory>

#include <QWidget>

#include "state/container.h"
#include "state/widget_ref.h"

namespace zovra::app {

// The signed-in user at the top of the rail: a round photo (a person icon without one) and,
// unless compact, the name in bold. While the record loads it shows a progress indicator, when
// it cannot be read an error icon. A click on it opens the settings dialog.
class UserTile final : public QWidget {
 public:
  UserTile(std::shared_ptr<state::Container> container, bool compact, QWidget* parent = nullptr);

  bool isCompact() const { return _compact; }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void rebuild();

  state::WidgetRef* _ref;
  bool _compact;
  bool _hovered = false;
  QWidget* _content = nullptr;
};

}  // namespace zovra::app
