/*
 * Uses the system clock, and one single-shot precise QTimer per callAfter that deletes itself
 * after firing.
 */
#include "async/real_scheduler.h"

#include <QPointer>
#include <QTimer>

namespace zovra::async {

QDateTime RealScheduler::now() const { return QDateTime::currentDateTime(); }

Timer RealScheduler::callAfter(std::chrono::milliseconds delay, std::function<void()> action) {
  auto* timer = new QTimer;
  timer->setSingleShot(true);
  timer->setTimerType(Qt::PreciseTimer);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, action = std::move(action)] {
    timer->deleteLater();
    action();
  });
  timer->start(delay);
  // The QPointer is null once the fired timer is destroyed, so a later cancel deletes nothing.
  return Timer([guard = QPointer<QTimer>(timer)] { delete guard.data(); });
}

}  // namespace zovra::async
