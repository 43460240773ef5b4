#include "app/services/recorder_detecting.h"

namespace zovra::app {

const state::NotifierProvider<RecorderDetecting> recorderDetectingProvider("recorderDetectingProvider",
                                                                           state::Lifetime::autoDispose);

}  // namespace zovra::app
