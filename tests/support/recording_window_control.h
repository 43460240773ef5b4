/*
 * Implements the window control interface for screen tests without touching a real window: every
 * call appends a text line to calls and completes only after one turn of the loop, through note().
 * Setters for size, position, bounds and minimum size store their values in public fields. The
 * getters read those same fields, so a set followed by a get returns what was set. The
 * full-screen, maximized and minimized queries always answer false. Tests read calls to check the
 * order of requests and may preset size or position beforehand.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QString>

#include "async/loop.h"
#include "plugins/window_control/window_control_plugin.h"

namespace zovra::test_support {

// The window control of a screen test: it changes no real window but keeps the size, position
// and minimum size it was given and writes down every call in order, e.g. "setSize 800x600".
// Each call completes on a later turn of the loop, as the real one does.
class RecordingWindowControl final : public plugins::WindowControlPlugin {
 public:
  using Task = QCoro::Task<void>;

  // Each override records its name, with its arguments where it has any, and completes on a later
  // turn through note().
  Task ensureInitialized() override { return note("ensureInitialized"); }
  Task waitUntilReadyToShow() override { return note("waitUntilReadyToShow"); }
  Task show() override { return note("show"); }
  Task hide() override { return note("hide"); }
  Task focus() override { return note("focus"); }
  Task blur() override { return note("blur"); }
  Task destroy() override { return note("destroy"); }
  // The three state queries always answer false, after recording the call.
  QCoro::Task<bool> isFullScreen() override { co_await note("isFullScreen"); co_return false; }
  Task leaveFullScreen() override { return note("leaveFullScreen"); }
  QCoro::Task<bool> isMaximized() override { co_await note("isMaximized"); co_return false; }
  Task maximize() override { return note("maximize"); }
  Task unmaximize() override { return note("unmaximize"); }
  QCoro::Task<bool> isMinimized() override { co_await note("isMinimized"); co_return false; }
  Task restore() override { return note("restore"); }
  // The field changes at the call itself, before note waits a turn.
  Task setSize(QSizeF value) override {
    size = value;
    return note("setSize " + text(value));
  }
  QCoro::Task<QSizeF> getSize() override { co_await note("getSize"); co_return size; }
  Task setPosition(QPointF value) override {
    position = value;
    return note("setPosition " + std::to_string(qRound(value.x())) + "," + std::to_string(qRound(value.y())));
  }
  QCoro::Task<QPointF> getPosition() override { co_await note("getPosition"); co_return position; }
  // One entry covers both fields, not a setSize and a setPosition.
  Task setBounds(QRectF bounds) override {
    size = bounds.size();
    position = bounds.topLeft();
    return note("setBounds " + std::to_string(qRound(bounds.x())) + "," + std::to_string(qRound(bounds.y())) + " " +
                text(bounds.size()));
  }
  QCoro::Task<QRectF> getBounds() override { co_await note("getBounds"); co_return QRectF(position, size); }
  Task setMinimumSize(QSizeF value) override {
    minimumSize = value;
    return note("setMinimumSize " + text(value));
  }
  Task center() override { return note("center"); }
  // The style argument is ignored: the entry always says normal.
  Task setTitleBarStyle(plugins::TitleBarStyle, bool windowButtonsVisible) override {
    return note(std::string("setTitleBarStyle normal, buttons ") + (windowButtonsVisible ? "shown" : "hidden"));
  }
  Task setAsFrameless() override { return note("setAsFrameless"); }
  Task setAlwaysOnTop(bool on) override { return note(std::string("setAlwaysOnTop ") + (on ? "on" : "off")); }
  Task setPreventClose(bool on) override { return note(std::string("setPreventClose ") + (on ? "on" : "off")); }
  Task setSkipTaskbar(bool on) override { return note(std::string("setSkipTaskbar ") + (on ? "on" : "off")); }
  Task setBackgroundColor(QColor color) override { return note("setBackgroundColor " + color.name().toStdString()); }
  // Listeners are not kept, so no window event ever reaches them.
  Task addListener(std::shared_ptr<plugins::WindowListener>) override { return note("addListener"); }
  Task removeListener(std::shared_ptr<plugins::WindowListener>) override { return note("removeListener"); }
  Task startDragging() override { return note("startDragging"); }

  std::vector<std::string> calls;
  // Starting values, which a test may overwrite before the code under test reads them.
  QSizeF size{260, 50};
  QPointF position{10, 10};
  QSizeF minimumSize;

 private:
  // Rounds each side, so 800.4 by 599.6 gives "800x600".
  static std::string text(QSizeF value) {
    return std::to_string(qRound(value.width())) + "x" + std::to_string(qRound(value.height()));
  }
  Task note(std::string call) {
    calls.push_back(std::move(call));
    co_await async::nextTurn();
  }
};

}  // namespace zovra::test_support
