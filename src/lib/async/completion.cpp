#include "async/completion.h"

#include <utility>

#include "async/loop.h"

namespace zovra::async {

std::shared_ptr<Completion> Completion::completedOne() {
  auto completion = create();
  completion->complete();
  return completion;
}

void Completion::complete() {
  if (_completed) return;
  _completed = true;
  // The waiters hold this signal through their awaiters, so it lives until the last resumes.
  for (const auto waiting : std::exchange(_waiting, {})) postToLoop([waiting] { waiting.resume(); });
}

}  // namespace zovra::async
