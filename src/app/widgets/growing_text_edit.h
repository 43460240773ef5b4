#pragma once

#include <functional>

#include <QPlainTextEdit>

namespace zovra::app {

// A plain-text editor as high as its text (at least `minimumLines` lines), so that a column
// of them scrolls as one page instead of each on its own; with a maximum line count it stops
// growing there and scrolls its text itself. When it loses the focus it calls the focus-loss
// hook with its text, the moment to save an edit.
class GrowingTextEdit final : public QPlainTextEdit {
 public:
  explicit GrowingTextEdit(QWidget* parent = nullptr, int minimumLines = 2);

  void setOnFocusLost(std::function<void(const QString& text)> onFocusLost) { _onFocusLost = std::move(onFocusLost); }
  // 0 (the default) lets it grow with all of its text.
  void setMaximumLines(int lines);
  // Without a border: text on the page, marked only by a light tint while it has the focus.
  void setFrameless(bool frameless);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void focusOutEvent(QFocusEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void applyTheme();
  int contentHeight() const;
  void fitToText();

  int _minimumLines;
  int _maximumLines = 0;
  bool _frameless = false;
  std::function<void(const QString&)> _onFocusLost;
};

}  // namespace zovra::app
