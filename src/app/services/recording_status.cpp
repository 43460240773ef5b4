#include "app/services/recording_status.h"

namespace zovra::app {

const state::NotifierProvider<RecordingStatusNotifier> recordingStatusProvider("recordingStatusProvider",
                                                                               state::Lifetime::autoDispose);

}  // namespace zovra::app
