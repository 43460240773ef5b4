#include "app/features/main_frame/patient_tile.h"

#include <QPainter>

#include "app/widgets/icons.h"
#include "app/widgets/theme.h"

namespace zovra::app {
namespace {

constexpr qint64 kDayMicroseconds = 24LL * 60 * 60 * 1000 * 1000;
constexpr int kHintFrom = 3;  // days remaining when the hint appears

int allowanceOf(const Patient& patient) { return patient.completed() ? 1 : 7; }

}  // namespace

qint64 PatientTile::referenceMicroseconds(const QDateTime& now) const {
  if (_patient.updatedAt()) return _patient.updatedAt()->microsecondsSinceEpoch();
  if (_patient.createdAt()) return _patient.createdAt()->microsecondsSinceEpoch();
  return now.toMSecsSinceEpoch() * 1000;
}

int PatientTile::remainingDays(const QDateTime& now) const {
  // Truncated toward zero, as whole elapsed days are.
  const qint64 age = (now.toMSecsSinceEpoch() * 1000 - referenceMicroseconds(now)) / kDayMicroseconds;
  return allowanceOf(_patient) - static_cast<int>(age);
}

std::optional<QString> PatientTile::autoDeleteHint(const QDateTime& now) const {
  const int remaining = remainingDays(now);
  if (remaining > kHintFrom) return std::nullopt;
  if (remaining == 1) return QStringLiteral("Auto-delete tomorrow");
  if (remaining > 1) return QStringLiteral("Auto-delete in %1 days").arg(remaining);
  return QStringLiteral("Auto-delete today");
}

std::optional<QDateTime> PatientTile::nextHintChange(const QDateTime& now) const {
  const int remaining = remainingDays(now);
  // From "today" on nothing changes any more, and above one day more than the hint's start the
  // next whole day changes nothing shown.
  if (remaining <= 0 || remaining > kHintFrom + 1) return std::nullopt;
  const qint64 reference = referenceMicroseconds(now);
  const qint64 elapsed = now.toMSecsSinceEpoch() * 1000 - reference;
  if (elapsed < 0) return QDateTime::fromMSecsSinceEpoch((reference + kDayMicroseconds) / 1000 + 1);
  const qint64 nextAge = elapsed / kDayMicroseconds + 1;
  // The first millisecond at which the next whole day has passed.
  return QDateTime::fromMSecsSinceEpoch((reference + nextAge * kDayMicroseconds + 999) / 1000);
}

void PatientTile::paint(QPainter& painter, const QRect& rect, const QDateTime& now, bool selected, bool hovered) const {
  const Theme& theme = Theme::current();
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF card = QRectF(rect).adjusted(4, 2, -4, -2);
  if (selected || hovered) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(selected ? theme.primaryContainer : theme.hover);
    painter.drawRoundedRect(card, 8, 8);
  }
  if (selected) {
    painter.setBrush(theme.primary);
    painter.drawRoundedRect(QRectF(card.left(), card.top() + 10, 3, card.height() - 20), 1.5, 1.5);
  }
  const std::optional<QString> hint = autoDeleteHint(now);
  const int left = rect.left() + 14;
  const int width = rect.width() - 14 - 10;
  const QFont titleFont = textFont(TextStyle::body, selected);
  const QFontMetrics titleMetrics(titleFont);
  const int titleHeight = titleMetrics.height();
  const int hintHeight = hint ? QFontMetrics(textFont(TextStyle::caption)).height() + 2 : 0;
  int top = rect.top() + (rect.height() - titleHeight - hintHeight) / 2;

  painter.setFont(titleFont);
  painter.setPen(selected ? theme.primary : theme.onSurface);
  painter.drawText(QRect(left, top, width, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   titleMetrics.elidedText(QString::fromStdString(_patient.name()), Qt::ElideRight, width));
  if (!hint) return;
  top += titleHeight + 2;
  const QColor color = _patient.completed() ? theme.green : theme.error;
  const int iconSize = 14;
  painter.setFont(iconFont(iconSize));
  painter.setPen(color);
  painter.drawText(QRect(left, top, iconSize, hintHeight - 2), Qt::AlignCenter, iconGlyph(Icon::autoDelete));
  const QFont hintFont = textFont(TextStyle::caption);
  painter.setFont(hintFont);
  const int textLeft = left + iconSize + 4;
  painter.drawText(QRect(textLeft, top, width - iconSize - 4, hintHeight - 2), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(hintFont).elidedText(*hint, Qt::ElideRight, width - iconSize - 4));
}

}  // namespace zovra::app
