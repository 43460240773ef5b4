#pragma once

#include <optional>

#include <QDateTime>
#include <QRect>
#include <QString>

#include "app/models/patient.h"

class QPainter;

namespace zovra::app {

// One patient's row of the list: the display name and, while the patient is close to its
// auto-delete date, a hint counting the days down, green for a completed patient and red for
// an open one. The row the route shows is marked.
class PatientTile {
 public:
  static constexpr int kHeight = 56;

  explicit PatientTile(const Patient& patient) : _patient(patient) {}

  // Whole days (24 hours each) from the last change ("updatedAt", else "createdAt", else now)
  // to `now`; a completed patient is allowed 1 of them, an open one 7. Nothing while more than
  // 3 remain; then "Auto-delete in 3 days", "... in 2 days", "Auto-delete tomorrow" and from
  // the last day on "Auto-delete today".
  std::optional<QString> autoDeleteHint(const QDateTime& now) const;

  // When the hint next reads differently, as time goes on from `now`; none when it never will.
  std::optional<QDateTime> nextHintChange(const QDateTime& now) const;

  void paint(QPainter& painter, const QRect& rect, const QDateTime& now, bool selected, bool hovered) const;

  // The name and the hint whole, one per line, when the row in `rect` cuts either of them;
  // else nothing.
  std::optional<QString> wholeTextWhenCut(const QRect& rect, const QDateTime& now, bool selected) const;

 private:
  // Where the row's texts go in `rect`, and the texts as they fit there.
  struct Layout {
    QRect name;
    QString shownName;
    QRect hintIcon;
    QRect hint;
    std::optional<QString> shownHint;
  };
  Layout layout(const QRect& rect, const QDateTime& now, bool selected) const;

  qint64 referenceMicroseconds(const QDateTime& now) const;
  int remainingDays(const QDateTime& now) const;

  const Patient& _patient;
};

}  // namespace zovra::app
