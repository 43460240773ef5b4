#pragma once

#include <memory>

#include <QPointer>
#include <QSize>
#include <QWidget>

namespace zovra::ui {

// The engine's surface: one child window that the host embeds in its top-level window,
// holding the application's root view.
class UiView {
 public:
  explicit UiView(QSize size);
  ~UiView();
  UiView(const UiView&) = delete;
  UiView& operator=(const UiView&) = delete;

  QWidget* childWindow() const { return _window.data(); }
  QWidget* content() const { return _content.data(); }
  bool hasContent() const { return !_content.isNull(); }

  void setContent(std::unique_ptr<QWidget> content);
  void render();
  void refreshFonts();

 private:
  QPointer<QWidget> _window;
  QPointer<QWidget> _content;
};

}  // namespace zovra::ui
