/*
 * Defines the selected patient id, which defaults to "0", and a per-id family of patient streams.
 * Id "0" yields a stream that adds the empty patient once and returns an empty cleanup function.
 * Any other id streams from the storage repository.
 */
#include "app/providers/selected_patient.h"

#include <functional>

#include "app/repositories/firebase_storage_repository.h"

namespace zovra::app {

const state::Provider<std::string> selectedPatientIdProvider("selectedPatientIdProvider",
                                                             state::Lifetime::autoDispose,
                                                             [](state::Ref) { return std::string("0"); });

const state::Family<state::StreamProvider<Patient>, std::string> patientProvider(
    "patientProvider", state::Lifetime::autoDispose, [](state::Ref ref, std::string id) -> async::Stream<Patient> {
      if (id == "0") {
        return async::Stream<Patient>([](const async::StreamSink<Patient>& sink) {
          sink.add(Patient::empty());
          return std::function<void()>();
        });
      }
      return ref.read(storageRepositoryProvider)->getPatientDataStream(id);
    });

}  // namespace zovra::app
