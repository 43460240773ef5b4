#pragma once

#include <QString>
#include <QWidget>

#include "app/widgets/icons.h"
#include "app/widgets/theme.h"

class QTextLayout;

namespace zovra::app {

// A box tinted in one colour of the theme, with an icon of that colour at its left and a
// message beside it. The message wraps at word boundaries, and anywhere inside a word that is
// longer than the line (an address, a path), so that it never widens the box or is cut off.
class Notice final : public QWidget {
 public:
  Notice(Icon icon, ThemeColor tint, const QString& text = {}, QWidget* parent = nullptr);

  void setLook(Icon icon, ThemeColor tint);
  void setText(const QString& text);
  const QString& text() const { return _text; }
  Icon icon() const { return _icon; }
  QColor tint() const { return Theme::current().*_tint; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Lays the message out in `width`; gives the height it takes.
  qreal layOut(QTextLayout& layout, qreal width) const;
  QRectF textBox(int width) const;

  Icon _icon;
  ThemeColor _tint;
  QString _text;
};

}  // namespace zovra::app
