#pragma once

#include <QDateTime>
#include <QRect>
#include <QString>

#include "app/models/local_date_time.h"

class QPainter;

namespace zovra::app {

// The band that opens one day of the patient list: the day's label in bold across the list's
// width. The list draws it for each day and once more pinned at its top.
class MyDateHeader {
 public:
  static constexpr int kHeight = 30;

  // `day` is the group's date, a local date at 00:00.
  explicit MyDateHeader(const LocalDateTime& day) : _day(day) {}

  // "Today" or "Yesterday" by the local calendar of `now`; otherwise the month and day
  // ("March 5"), with the year when it is not the current one ("March 5, 2025"), in English
  // (United States).
  QString label(const QDateTime& now) const;

  void paint(QPainter& painter, const QRect& rect, const QDateTime& now) const;

 private:
  LocalDateTime _day;
};

}  // namespace zovra::app
