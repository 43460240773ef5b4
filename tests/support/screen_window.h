#pragma once

#include <memory>
#include <string>

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

#include "support/screen_pictures.h"

namespace zovra::app {

// A top-level window holding one screen, as the application's window holds its page.
class ScreenWindow {
 public:
  explicit ScreenWindow(std::unique_ptr<QWidget> screen, QSize size = {800, 600}) : _screen(screen.get()) {
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(screen.release());
    window.resize(size);
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::processEvents();
  }

  void resize(QSize size) {
    window.resize(size);
    QTest::qWait(20);
    QApplication::processEvents();
  }

  template <typename T = QWidget>
  T* find(const char* name) const {
    return window.findChild<T*>(QString::fromLatin1(name));
  }

  // Renders the window and checks that the picture shows something.
  bool picture(const std::string& name) {
    return test_support::showsSomething(test_support::saveScreen(window, name));
  }

  QWidget* screen() const { return _screen; }
  QWidget window;

 private:
  QWidget* _screen;
};

}  // namespace zovra::app
