#pragma once

#include <functional>

#include <QAbstractNativeEventFilter>

namespace zovra::plugins {

// Calls `moved` each time the X server reports the keyboard focus moving into or out of one
// of the application's windows, before Qt handles the report.
class X11FocusEvents final : public QAbstractNativeEventFilter {
 public:
  explicit X11FocusEvents(std::function<void()> moved);
  ~X11FocusEvents() override;
  X11FocusEvents(const X11FocusEvents&) = delete;
  X11FocusEvents& operator=(const X11FocusEvents&) = delete;

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 private:
  std::function<void()> _moved;
};

}  // namespace zovra::plugins
