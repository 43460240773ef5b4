#pragma once

#include <memory>

#include <QWidget>

namespace zovra::error_reporting {

// Wraps a view and leaves a breadcrumb for every click inside it (dialogs shown within it
// included): the clicked control's class and object name, never its text, which can be a
// patient's.
class UserInteractionRecorder : public QWidget {
 public:
  explicit UserInteractionRecorder(std::unique_ptr<QWidget> child);
  ~UserInteractionRecorder() override;

  QWidget* child() const { return _child; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* _child;
  // A click that no widget takes reaches each of its parents in turn: record it once.
  const QEvent* _lastClick = nullptr;
  quint64 _lastClickTime = 0;
};

}  // namespace zovra::error_reporting
