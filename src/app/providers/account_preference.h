#pragma once

#include <memory>
#include <string>

#include <QCoro/QCoroTask>

#include "app/models/user.h"
#include "app/providers/load_signal.h"
#include "app/providers/user_info_provider.h"
#include "async/detached.h"
#include "backend/value.h"
#include "state/notifier.h"
#include "state/ref.h"

namespace zovra::app {

// The signed-in user's id in `record`. Throws std::runtime_error, saying which, when the record
// is the empty one of nobody signed in or of a signed-in user whose record could not be read:
// a write would land on a document of no user.
const std::string& accountUid(const state::Ref& ref, const UserModel& record);

// Merges `fields` (and the server's "updatedAt") into the document of `record`'s user.
QCoro::Task<void> writeToAccount(state::Ref ref, UserModel record, backend::ValueMap fields);

// A preference stored in the user record that starts from its default and takes the record's
// value once the record has arrived. Every new computation of the record (sign-in, sign-out,
// a re-read) starts it from the default again.
template <typename T>
class AccountPreference : public state::Notifier<T> {
 public:
  T build() final {
    _loaded = std::make_shared<LoadSignal>();
    async::startDetached(load(this->ref(), _loaded, this->keepAlive(), this));
    return defaultValue();
  }

  // Completes once the current computation has taken its value from the user record, or
  // has failed to and kept the default.
  QCoro::Task<void> loaded() const { return LoadSignal::wait(_loaded); }

 protected:
  virtual T defaultValue() const = 0;
  virtual T fromRecord(const UserModel& record) const = 0;

 private:
  static QCoro::Task<void> load(state::Ref ref, std::shared_ptr<LoadSignal> signal, std::shared_ptr<void> keepAlive,
                                AccountPreference* self) {
    (void)keepAlive;  // held until the load has ended
    LoadSignal::Completion completion(signal);
    const UserModel record = co_await ref.watchFuture(userInfoProvider);
    if (ref.mounted()) self->setState(self->fromRecord(record));
  }

  std::shared_ptr<LoadSignal> _loaded = std::make_shared<LoadSignal>();
};

}  // namespace zovra::app
