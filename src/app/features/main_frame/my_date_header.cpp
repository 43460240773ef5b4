/*
 * Turns the group's day into a label relative to `now` and paints it as a filled band, with a
 * one-pixel divider on its bottom row and the label in a bold caption.
 */
#include "app/features/main_frame/my_date_header.h"

#include <QLocale>
#include <QPainter>

#include "app/widgets/theme.h"

namespace zovra::app {

QString MyDateHeader::label(const QDateTime& now) const {
  const QDate today = now.date();
  const QDate date = _day.toQDateTime().date();
  if (date == today) return QStringLiteral("Today");
  if (date == today.addDays(-1)) return QStringLiteral("Yesterday");
  // The fixed locale keeps month names in English whatever the system locale is; it is built once
  // and shared by every call.
  static const QLocale english(QLocale::English, QLocale::UnitedStates);
  return english.toString(date, date.year() == today.year() ? QStringLiteral("MMMM d") : QStringLiteral("MMMM d, yyyy"));
}

void MyDateHeader::paint(QPainter& painter, const QRect& rect, const QDateTime& now) const {
  const Theme& theme = Theme::current();
  painter.fillRect(rect, theme.surfaceVariant);
  painter.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), theme.divider);
  painter.setFont(textFont(TextStyle::caption, true));
  painter.setPen(theme.onSurface);
  // The text is inset 12 pixels on the left and 8 on the right, and a longer label ends in an
  // ellipsis.
  const QRect text = rect.adjusted(12, 0, -8, 0);
  painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                   painter.fontMetrics().elidedText(label(now), Qt::ElideRight, text.width()));
}

}  // namespace zovra::app
