/*
 * Lays out a list row of an optional leading view, a title with an optional subtitle, and an
 * optional trailing view, moving the trailing view below the texts when the row is too narrow for
 * one line. arrange() is the one layout routine: heightForWidth calls it only to measure, and
 * resize and layout-request events call it to place the children. Clickable rows paint a hover or
 * pressed background and run the primary or secondary action on a release inside the row with the
 * button that pressed it.
 */
#include "app/features/settings/wrap_list_tile.h"

#include <algorithm>

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "app/widgets/labels.h"

namespace zovra::app {
namespace {

constexpr int kLeadingGap = 16;   // between the leading view and the texts
constexpr int kTrailingGap = 16;  // least room between the texts and the trailing view on one line
constexpr int kLineGap = 8;       // between the texts and a trailing view moved below them

QFont defaultTitleFont() {
  QFont font = textFont(15);
  font.setWeight(QFont::Medium);
  return font;
}

// An absent or hidden view takes no room; otherwise its hint is held between its minimum and
// maximum sizes.
QSize hinted(const QWidget* view) {
  if (!view || view->isHidden()) return {0, 0};
  return view->sizeHint().expandedTo(view->minimumSize()).boundedTo(view->maximumSize());
}

}  // namespace

WrapListTile::WrapListTile(Options options, QWidget* parent) : QWidget(parent), _options(std::move(options)) {
  setAttribute(Qt::WA_Hover);
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  // Reparenting makes the tile the Qt parent of the given views, so they are deleted with it.
  if (_options.leading) _options.leading->setParent(this);
  _title = new ThemedLabel(_options.title, _options.titleFont.value_or(defaultTitleFont()), _options.titleColor, this);
  _title->setObjectName(QStringLiteral("TileTitle"));
  _title->setWordWrap(true);
  _title->setTextFormat(Qt::PlainText);
  if (_options.subtitle) {
    _subtitle = new ThemedLabel(*_options.subtitle, textFont(13), &Theme::secondaryText, this);
    _subtitle->setObjectName(QStringLiteral("TileSubtitle"));
    _subtitle->setWordWrap(true);
    _subtitle->setTextFormat(Qt::PlainText);
  }
  if (_options.trailing) _options.trailing->setParent(this);
  if (clickable()) setCursor(Qt::PointingHandCursor);
}

// The widest line of the texts: a legend of several lines is as wide as its longest one.
int WrapListTile::naturalTextWidth() const {
  const auto widest = [](const QLabel* label) {
    const QFontMetrics metrics(label->font());
    int width = 0;
    for (const QString& line : label->text().split(QLatin1Char('\n'))) width = std::max(width, metrics.horizontalAdvance(line));
    return width;
  };
  int width = widest(_title);
  if (_subtitle) width = std::max(width, widest(_subtitle));
  return width + 2;
}

int WrapListTile::arrange(int width, bool apply) {
  const QMargins& padding = _options.padding;
  const int inner = std::max(0, width - padding.left() - padding.right());
  const QSize leading = hinted(_options.leading);
  const QSize trailing = hinted(_options.trailing);
  const int leadingRoom = leading.width() > 0 ? leading.width() + kLeadingGap : 0;
  // One line when there is no trailing view or everything fits at natural text width. Example:
  // inner 400, leading 24 wide (room 40), texts 250, trailing 100: 40 + 250 + 16 + 100 = 406 >
  // 400, so the trailing view moves below.
  const bool oneLine = trailing.isEmpty() || leadingRoom + naturalTextWidth() + kTrailingGap + trailing.width() <= inner;
  const int textWidth =
      std::max(1, inner - leadingRoom - (oneLine && !trailing.isEmpty() ? trailing.width() + kTrailingGap : 0));
  const int titleHeight = _title->heightForWidth(textWidth);
  const int subtitleHeight = _subtitle ? _subtitle->heightForWidth(textWidth) : 0;
  const int textHeight = titleHeight + (_subtitle ? 2 + subtitleHeight : 0);
  const int groupHeight = std::max(leading.height(), textHeight);
  // When wrapped, the line holds only the leading view and texts; the trailing view's height is
  // added below after kLineGap.
  const int lineHeight = oneLine ? std::max(groupHeight, trailing.height()) : groupHeight;
  const int height = padding.top() + lineHeight + (oneLine ? 0 : kLineGap + trailing.height()) + padding.bottom();
  if (apply) {
    _wrapped = !oneLine;
    const int top = padding.top();
    int x = padding.left();
    if (_options.leading) {
      _options.leading->setGeometry(x, top + (lineHeight - leading.height()) / 2, leading.width(), leading.height());
      x += leadingRoom;
    }
    const int textTop = top + (lineHeight - textHeight) / 2;
    _title->setGeometry(x, textTop, textWidth, titleHeight);
    if (_subtitle) _subtitle->setGeometry(x, textTop + titleHeight + 2, textWidth, subtitleHeight);
    if (_options.trailing) {
      if (oneLine) {
        _options.trailing->setGeometry(width - padding.right() - trailing.width(),
                                       top + (lineHeight - trailing.height()) / 2, trailing.width(), trailing.height());
      } else {
        // A wrapped trailing view starts at the left padding, under the leading view, and is
        // narrowed to the inner width if wider.
        _options.trailing->setGeometry(padding.left(), top + lineHeight + kLineGap, std::min(trailing.width(), inner),
                                       trailing.height());
      }
    }
  }
  return height;
}

// arrange is not const; with apply false it writes nothing and only returns the height.
int WrapListTile::heightForWidth(int width) const { return const_cast<WrapListTile*>(this)->arrange(width, false); }

QSize WrapListTile::sizeHint() const {
  const QSize leading = hinted(_options.leading);
  const QSize trailing = hinted(_options.trailing);
  const int width = _options.padding.left() + (leading.width() > 0 ? leading.width() + kLeadingGap : 0) +
                    naturalTextWidth() + (trailing.width() > 0 ? kTrailingGap + trailing.width() : 0) +
                    _options.padding.right();
  // This width is exactly the one-line sum that arrange tests against, so the height returned is
  // the one-line height.
  return {width, heightForWidth(width)};
}

QSize WrapListTile::minimumSizeHint() const {
  // Allows the padding, the leading view's width and 40 px for the texts; the height is whatever
  // arrange measures at that width.
  const int width = _options.padding.left() + _options.padding.right() + hinted(_options.leading).width() + 40;
  return {width, heightForWidth(width)};
}

bool WrapListTile::event(QEvent* event) {
  // A child grew or shrank (a drop-down's text): lay the row out again.
  if (event->type() == QEvent::LayoutRequest) {
    // updateGeometry makes the parent layout ask for the new height for width, and arrange places
    // the children at the current width.
    updateGeometry();
    arrange(width(), true);
  }
  return QWidget::event(event);
}

void WrapListTile::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  arrange(width(), true);
}

void WrapListTile::paintEvent(QPaintEvent*) {
  // Rows that are not clickable paint nothing; clickable ones paint only while hovered or pressed,
  // with the pressed colour taking precedence.
  if (!clickable() || (!_hovered && _pressed == Qt::NoButton)) return;
  const Theme& theme = Theme::current();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()), _options.radius, _options.radius);
  painter.fillPath(shape, _pressed != Qt::NoButton ? theme.pressed : theme.hover);
}

void WrapListTile::mousePressEvent(QMouseEvent* event) {
  const bool primary = event->button() == Qt::LeftButton && _options.onPrimaryClick;
  const bool secondary = event->button() == Qt::RightButton && _options.onSecondaryClick;
  if (!primary && !secondary) {
    QWidget::mousePressEvent(event);
    return;
  }
  _pressed = event->button();
  update();
  event->accept();
}

void WrapListTile::mouseReleaseEvent(QMouseEvent* event) {
  // The press is cleared first, so a release with a different button also cancels it.
  const Qt::MouseButton pressed = std::exchange(_pressed, Qt::NoButton);
  if (pressed == Qt::NoButton || event->button() != pressed) {
    QWidget::mouseReleaseEvent(event);
    return;
  }
  update();
  event->accept();
  // A release outside the row clears the highlight but runs no action.
  if (!rect().contains(event->position().toPoint())) return;
  // The action may close the dialog that holds this row: it runs last.
  if (pressed == Qt::LeftButton) {
    _options.onPrimaryClick();
  } else {
    _options.onSecondaryClick();
  }
}

void WrapListTile::enterEvent(QEnterEvent* event) {
  _hovered = true;
  update();
  QWidget::enterEvent(event);
}

void WrapListTile::leaveEvent(QEvent* event) {
  _hovered = false;
  update();
  QWidget::leaveEvent(event);
}

}  // namespace zovra::app
