/*
 * Turns a task's exception into a one-sentence notice for the physician. causeOf rethrows the
 * stored exception to sort it into a Cause: model-service errors worded by modelFailure, database
 * errors, or unknown. taskFailureNotice then builds the sentence from that Cause.
 */
#include "app/scribe/ai/task_failure_notice.h"

#include "app/repositories/firebase_storage_repository.h"
#include "backend/core/backend_error.h"
#include "genai/generative_ai_error.h"

namespace zovra::app::ai {
namespace {

// What failed, in a physician's words, and what that left of the note.
struct Cause {
  std::string what;  // empty when not known
  const char* outcome = "was not made";
  bool retry = true;
};

std::string modelFailure(const genai::GenerativeAiError& error) {
  // The first matching test wins; codes and statuses outside these cases, such as a 500, get the
  // generic text.
  if (error.code() == 503 || error.status() == "UNAVAILABLE") return "The AI service is unavailable";
  if (error.status() == "DEADLINE_EXCEEDED") return "The AI service did not answer in time";
  if (error.status() == "NETWORK_ERROR") return "The AI service cannot be reached";
  if (error.code() >= 400 && error.code() < 500) return "The AI service refused the request";
  return "The AI service failed";
}

Cause causeOf(std::exception_ptr failure) {
  // A null pointer or an exception of any other type gives the default Cause: no known reason,
  // "was not made", retry offered.
  if (!failure) return {};
  try {
    std::rethrow_exception(failure);
  } catch (const genai::GenerativeAiError& error) {
    return {modelFailure(error)};
  } catch (const backend::FirestoreError& error) {
    // Nothing to retry for a patient that is gone.
    if (error.code() == backend::ErrorCode::NotFound) return {FirebaseStorageRepository::kPatientGone, "was not stored", false};
    return {"The database failed", "was not stored"};
  } catch (...) {
  }
  return {};
}

}  // namespace

std::string taskFailureNotice(const std::string& patientName, std::exception_ptr failure) {
  const Cause cause = causeOf(failure);
  // With no known cause the notice reads "The note for NAME was not made. Retry it in the task
  // list."
  std::string notice = cause.what.empty() ? "The note for " : cause.what + ": the note for ";
  notice += patientName + " " + cause.outcome + ".";
  if (cause.retry) notice += " Retry it in the task list.";
  return notice;
}

}  // namespace zovra::app::ai
