#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QString>
#include <QWidget>

#include "app/features/portable_update/portable_update_controller.h"
#include "app/widgets/theme.h"
#include "plugins/window_control/window_control_plugin.h"

class QLabel;

namespace zovra::app {

class Notice;
class ProgressBar;
class PortableUpdateService;

// The whole application of a portable copy that must update itself: a card that downloads the
// new version with its figures and applies it (the process then ends and the new version
// starts), or says why it cannot and offers Close and Retry. Built with no state container, in
// a dark theme of its own. The update starts when the screen is first shown, before its first
// drawing; each time it is built or shown it asks the window to stop staying on top; the whole
// window is a drag area whose double click maximises the window or restores it.
class PortableUpdateScreen final : public QWidget {
 public:
  // `package` comes from the update feed and names the new version; `exitProcess` ends the
  // process (Close).
  PortableUpdateScreen(const QString& runningVersion, PortablePackage package,
                       std::shared_ptr<PortableUpdateService> updates,
                       std::shared_ptr<plugins::WindowControlPlugin> window,
                       std::function<void(int exitCode)> exitProcess, QWidget* parent = nullptr);

  const PortableUpdateStatus& status() const { return _controller.status(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QWidget* buildDownloading();
  QWidget* buildApplying();
  QWidget* buildFailure();
  void refresh();
  void leaveTop();

  // First, so that every widget of the screen is drawn in it.
  ScopedTheme _theme{Theme::darkTheme()};
  std::shared_ptr<plugins::WindowControlPlugin> _window;
  PortableUpdateController _controller;
  bool _started = false;

  // One page per state of the card's lower part; the current one is shown.
  QWidget* _initialPage = nullptr;
  QWidget* _downloadingPage = nullptr;
  QWidget* _applyingPage = nullptr;
  QWidget* _failurePage = nullptr;
  ProgressBar* _bar = nullptr;
  QLabel* _figures = nullptr;
  Notice* _notice = nullptr;
};

}  // namespace zovra::app
