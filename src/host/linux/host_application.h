#pragma once

#include <QApplication>

namespace zovra::host {

// The process's application object, named for the per-user folders ("com.zovra", "zovra") and
// carrying the build's version text. An exception that an event handler lets escape would cross
// Qt's event loop: it is caught here and handed to the engine's view-error handler instead.
class HostApplication final : public QApplication {
 public:
  HostApplication(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace zovra::host
