/*
 * Turns a failure held in an exception_ptr into one sentence for the screen and logs its technical
 * text. errorInWords logs first and then asks wordsFor, which rethrows the exception to sort it by
 * type and, for backend errors, by code.
 */
#include "app/widgets/error_in_words.h"

#include <string>

#include "app/models/model_decode_error.h"
#include "async/detached.h"
#include "backend/core/backend_error.h"
#include "console/console.h"

namespace zovra::app {
namespace {

using backend::ErrorCode;

// Short enough for two lines of the strip's bar.
QString wordsFor(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const ModelDecodeError&) {
    return QStringLiteral("This record cannot be read. Contact support.");
  } catch (const backend::BackendError& failure) {
    switch (failure.code()) {
      case ErrorCode::Unavailable:
      case ErrorCode::DeadlineExceeded:
      case ErrorCode::OutcomeUnknown:
        return QStringLiteral("No connection to the server. Check the internet and try again.");
      case ErrorCode::PermissionDenied:
      case ErrorCode::Unauthenticated:
        return QStringLiteral("Access was refused. Sign in again or contact support.");
      case ErrorCode::ResourceExhausted:
        return QStringLiteral("The server is busy. Try again in a minute.");
      // Other backend codes fall through to the general sentence below, as do exceptions of any
      // other type.
      default:
        break;
    }
  } catch (...) {
  }
  return QStringLiteral("Something went wrong. Try again or contact support.");
}

}  // namespace

QString errorInWords(std::exception_ptr error, std::string_view shownOn) {
  // A screen built again for the same failure does not repeat it in the log.
  static std::exception_ptr lastLogged;
  // Compares the exception_ptr values, so only the same failure shown twice in a row skips the
  // log. Any other failure shown in between replaces lastLogged, and the first one is logged
  // again.
  if (error != lastLogged) {
    lastLogged = error;
    console::printLine(std::string("Error shown on ") + std::string(shownOn) + ": " + async::errorText(error));
  }
  return wordsFor(error);
}

}  // namespace zovra::app
