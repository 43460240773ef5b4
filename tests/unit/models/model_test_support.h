#pragma once

#include <memory>
#include <ostream>

#include <QDateTime>

#include "app/models/ai_task.h"
#include "app/models/local_date_time.h"
#include "app/models/patient.h"
#include "app/models/user.h"
#include "async/manual_scheduler.h"

namespace zovra::app {

// Readable failure output for the records.
inline void PrintTo(const Patient& patient, std::ostream* out) { *out << patient.toString(); }
inline void PrintTo(const UserModel& user, std::ostream* out) { *out << user.toString(); }
inline void PrintTo(const AITask& task, std::ostream* out) { *out << task.toString(); }
inline void PrintTo(const LocalDateTime& time, std::ostream* out) { *out << time.toString(); }

// The local date-time with that wall-clock reading plus `extraMicros` microseconds.
inline LocalDateTime localAt(QDate date, QTime time, int extraMicros = 0) {
  return LocalDateTime::fromMicrosecondsSinceEpoch(QDateTime(date, time).toMSecsSinceEpoch() * 1000 + extraMicros);
}

// Holds the clock the fixed records are stamped with at 2025-03-04 05:06:07.089 local time.
struct PinnedClock {
  std::shared_ptr<async::ManualScheduler> clock =
      std::make_shared<async::ManualScheduler>(QDateTime(QDate(2025, 3, 4), QTime(5, 6, 7, 89)));
  async::ScopedScheduler installed{clock};
};

}  // namespace zovra::app
