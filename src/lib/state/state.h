#pragma once

// Everything application code needs to declare, run and watch providers.
#include "state/async_notifier.h"
#include "state/async_value.h"
#include "state/container.h"
#include "state/family.h"
#include "state/future_provider.h"
#include "state/notifier.h"
#include "state/provider.h"
#include "state/ref.h"
#include "state/state_error.h"
#include "state/stream_provider.h"
#include "state/widget_ref.h"
