#pragma once

#include <QPlainTextEdit>

namespace zovra::app {

// A transcript in a bordered box, selectable and read-only. A short one is shown whole; a long
// one scrolls inside the box, which is laid out only as far as it is seen, so that a transcript
// of an hour shows and selects at once.
class TranscriptView final : public QPlainTextEdit {
 public:
  static constexpr int kMaximumHeight = 280;

  explicit TranscriptView(const QString& transcript, QWidget* parent = nullptr);

  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  int fittingHeight(int width) const;

  int _height = 60;
};

}  // namespace zovra::app
