#include "engine/ui_view.h"

#include <QApplication>
#include <QEvent>
#include <QLayout>
#include <QVBoxLayout>

namespace zovra::ui {

UiView::UiView(QSize size) : _window(new QWidget) {
  _window->setObjectName("UiView");
  _window->resize(size);
  _window->setFocusPolicy(Qt::StrongFocus);
  auto* layout = new QVBoxLayout(_window);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
}

// The host may already have destroyed the child window together with its top-level window.
UiView::~UiView() { delete _window.data(); }

void UiView::setContent(std::unique_ptr<QWidget> content) {
  delete _content.data();
  _content = content.release();
  _window->layout()->addWidget(_content);
  _content->setFocus();
}

void UiView::render() {
  // The frame is the polished, laid-out tree; Qt paints it when the window shows it. Painting
  // it off screen as well would draw every first frame twice, once for nothing.
  _window->ensurePolished();
  if (QLayout* layout = _window->layout()) layout->activate();
}

void UiView::refreshFonts() {
  QEvent fontChange(QEvent::ApplicationFontChange);
  QApplication::sendEvent(_window, &fontChange);
  _window->update();
}

}  // namespace zovra::ui
