#pragma once

#include <memory>

#include "genai/generative_ai.h"
#include "genai/generative_model.h"
#include "state/future_provider.h"
#include "state/provider.h"

namespace zovra::app {

// The generative-AI service of the backend project in the configuration, whose requests
// carry the signed-in user's ID token. Kept for the whole run.
extern const state::Provider<std::shared_ptr<genai::GenerativeAi>> generativeAiProvider;

// A model set up from the physician's current preferences: model name, practice location,
// the six section instructions and the example notes. It waits until those have been read
// from the user record, so that no model goes out without them, and becomes a new model
// whenever one of them changes. Discarded when nothing uses it.
extern const state::FutureProvider<genai::GenerativeModel> modelProvider;

}  // namespace zovra::app
