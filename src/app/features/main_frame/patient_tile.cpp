/*
 * Works out a patient's auto-delete countdown and paints the patient's row in the list.
 * remainingDays takes the allowance (1 day for a completed patient, 7 for an open one) minus the
 * whole days since the reference time. autoDeleteHint turns that count into text, and
 * nextHintChange finds the moment the text next changes, for the list's clock. layout places the
 * name and hint once, so paint and wholeTextWhenCut agree on what was cut.
 */
#include "app/features/main_frame/patient_tile.h"

#include <QPainter>

#include "app/widgets/icons.h"
#include "app/widgets/theme.h"

namespace zovra::app {
namespace {

// This is in microseconds because the reference times are compared as microseconds since the
// epoch.
constexpr qint64 kDayMicroseconds = 24LL * 60 * 60 * 1000 * 1000;
constexpr int kHintFrom = 3;  // days remaining when the hint appears
constexpr int kHintIconSize = 14;

// A completed patient is allowed 1 day and an open one 7.
int allowanceOf(const Patient& patient) { return patient.completed() ? 1 : 7; }

}  // namespace

qint64 PatientTile::referenceMicroseconds(const QDateTime& now) const {
  if (_patient.updatedAt()) return _patient.updatedAt()->microsecondsSinceEpoch();
  if (_patient.createdAt()) return _patient.createdAt()->microsecondsSinceEpoch();
  // Falling back to now makes the age 0. A completed patient with no times then shows "tomorrow",
  // and an open one shows no hint.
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
  // Zero or fewer days remaining all read "today".
  return QStringLiteral("Auto-delete today");
}

std::optional<QDateTime> PatientTile::nextHintChange(const QDateTime& now) const {
  const int remaining = remainingDays(now);
  // From "today" on nothing changes any more, and above one day more than the hint's start the
  // next whole day changes nothing shown.
  if (remaining <= 0 || remaining > kHintFrom + 1) return std::nullopt;
  const qint64 reference = referenceMicroseconds(now);
  const qint64 elapsed = now.toMSecsSinceEpoch() * 1000 - reference;
  // For a reference still ahead of now, the wait goes just past one day after the reference, where
  // the truncated age first reaches 1.
  if (elapsed < 0) return QDateTime::fromMSecsSinceEpoch((reference + kDayMicroseconds) / 1000 + 1);
  const qint64 nextAge = elapsed / kDayMicroseconds + 1;
  // The first millisecond at which the next whole day has passed.
  return QDateTime::fromMSecsSinceEpoch((reference + nextAge * kDayMicroseconds + 999) / 1000);
}

PatientTile::Layout PatientTile::layout(const QRect& rect, const QDateTime& now, bool selected) const {
  const std::optional<QString> hint = autoDeleteHint(now);
  // The name and hint start 14 px in from the left and stop 10 px short of the right edge.
  const int left = rect.left() + 14;
  const int width = rect.width() - 14 - 10;
  // The name is measured in the font paint uses (bold when selected), so the elision matches what
  // is drawn.
  const QFontMetrics titleMetrics(textFont(TextStyle::body, selected));
  const int titleHeight = titleMetrics.height();
  const int hintHeight = hint ? QFontMetrics(textFont(TextStyle::caption)).height() + 2 : 0;
  // The name and the optional hint line, 2 px apart, are centred together as one block in the row.
  const int top = rect.top() + (rect.height() - titleHeight - hintHeight) / 2;
  Layout placed;
  placed.name = QRect(left, top, width, titleHeight);
  placed.shownName = titleMetrics.elidedText(QString::fromStdString(_patient.name()), Qt::ElideRight, width);
  if (!hint) return placed;
  const int hintTop = top + titleHeight + 2;
  placed.hintIcon = QRect(left, hintTop, kHintIconSize, hintHeight - 2);
  placed.hint = QRect(left + kHintIconSize + 4, hintTop, width - kHintIconSize - 4, hintHeight - 2);
  placed.shownHint = QFontMetrics(textFont(TextStyle::caption)).elidedText(*hint, Qt::ElideRight, placed.hint.width());
  return placed;
}

void PatientTile::paint(QPainter& painter, const QRect& rect, const QDateTime& now, bool selected, bool hovered) const {
  const Theme& theme = Theme::current();
  painter.setRenderHint(QPainter::Antialiasing);
  // The card is inset 4 px at the sides and 2 px at the top and bottom, so neighbouring highlights
  // do not touch.
  const QRectF card = QRectF(rect).adjusted(4, 2, -4, -2);
  if (selected || hovered) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(selected ? theme.primaryContainer : theme.hover);
    painter.drawRoundedRect(card, 8, 8);
  }
  if (selected) {
    painter.setBrush(theme.primary);
    // The selected row gets a 3 px accent bar at its left edge, 10 px short of the top and bottom.
    painter.drawRoundedRect(QRectF(card.left(), card.top() + 10, 3, card.height() - 20), 1.5, 1.5);
  }
  const Layout placed = layout(rect, now, selected);
  painter.setFont(textFont(TextStyle::body, selected));
  painter.setPen(selected ? theme.primary : theme.onSurface);
  painter.drawText(placed.name, Qt::AlignLeft | Qt::AlignVCenter, placed.shownName);
  // A hint is placed only when autoDeleteHint gives one, so a row without a hint draws just the
  // name.
  if (!placed.shownHint) return;
  painter.setFont(iconFont(kHintIconSize));
  painter.setPen(_patient.completed() ? theme.green : theme.error);
  painter.drawText(placed.hintIcon, Qt::AlignCenter, iconGlyph(Icon::autoDelete));
  painter.setFont(textFont(TextStyle::caption));
  painter.drawText(placed.hint, Qt::AlignLeft | Qt::AlignVCenter, *placed.shownHint);
}

std::optional<QString> PatientTile::wholeTextWhenCut(const QRect& rect, const QDateTime& now, bool selected) const {
  const Layout placed = layout(rect, now, selected);
  const QString name = QString::fromStdString(_patient.name());
  const std::optional<QString> hint = autoDeleteHint(now);
  // Elision changes the text, so equal strings mean nothing was cut. Two absent hints also compare
  // equal.
  if (placed.shownName == name && placed.shownHint == hint) return std::nullopt;
  return hint ? name + QLatin1Char('\n') + *hint : name;
}

}  // namespace zovra::app
