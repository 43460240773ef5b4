/*
 * Runs the process-wide error reporter. start parses the DSN, creates the transport, routes
 * console lines into the breadcrumb buffer, installs the native crash handler and sends the crash
 * files of earlier runs. capture builds an event with its stack, breadcrumbs and release, passes
 * it through beforeSend and sends it without waiting. A reporter without a usable DSN has no
 * transport and ignores every capture. The free functions forward to the one reporter that
 * processReporter holds, and do nothing when none has been started.
 */
#include "error_reporting/error_reporter.h"

#include <cxxabi.h>

#include <cctype>
#include <system_error>
#include <utility>
#include <vector>

#include <QDateTime>

#include "async/detached.h"
#include "error_reporting/breadcrumb_buffer.h"
#include "error_reporting/client_identity.h"
#include "error_reporting/crash_handler.h"
#include "error_reporting/crash_report.h"
#include "error_reporting/dsn.h"
#include "error_reporting/envelope.h"
#include "error_reporting/envelope_transport.h"
#include "error_reporting/stack_trace.h"

namespace zovra::error_reporting {
namespace {

// Frames of the reporter itself at the top of a captured stack: capture and its public caller.
constexpr int kReporterFrames = 2;

std::string exceptionTypeOf(std::exception_ptr error) {
  try {
    // Rethrown only so that the C++ ABI call can name the type of the exception in flight; the
    // name then goes through demangled.
    std::rethrow_exception(error);
  } catch (...) {
    if (const std::type_info* type = abi::__cxa_current_exception_type()) return demangled(type->name());
  }
  // Reached when the ABI gives no type for the caught exception.
  return "unknown";
}

std::string upperCase(std::string text) {
  // Passed through unsigned char because std::toupper takes no negative value other than EOF.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Sends the crash files of earlier runs one after the other; each goes once the service has
// it (or will never take it), and stays for the next start when it could not be sent.
QCoro::Task<void> sendCrashFiles(std::shared_ptr<EnvelopeTransport> transport, Dsn dsn,
                                 std::vector<std::filesystem::path> files, ErrorReportingOptions options) {
  for (const auto& file : files) {
    std::error_code ignored;
    std::optional<CrashReport> report;
    try {
      report = readCrashReport(file);
    } catch (...) {
      // Reading a report must not become an error that the last-resort handler reports.
    }
    if (!report) {
      // A file that is not a report is removed, so it is not read again at each start.
      std::filesystem::remove(file, ignored);
      continue;
    }
    Event event = crashEvent(*report);
    // Environment and privacy settings come from this run's options, while the release, time and
    // stack come from the crashed run's file.
    event.environment = options.environment;
    event.attachUserAddress = options.sendDefaultPii;
    event.modulePathsInFrames = options.modulePathsInFrames;
    const SendOutcome outcome =
        co_await EnvelopeTransport::send(transport, eventEnvelope(dsn, event, QDateTime::currentDateTimeUtc()));
    // A refused envelope goes as well, since the service would refuse the same envelope again;
    // only a failed send keeps the file.
    if (outcome != SendOutcome::failed) std::filesystem::remove(file, ignored);
  }
}

Breadcrumb consoleBreadcrumb(std::string_view line) {
  Breadcrumb breadcrumb;
  breadcrumb.timestamp = QDateTime::currentDateTimeUtc();
  breadcrumb.type = "debug";
  breadcrumb.category = "console";
  breadcrumb.message = std::string(line);
  return breadcrumb;
}

// Never destroyed: at exit the client would take its network access down after Qt's own.
std::shared_ptr<ErrorReporter>& processReporter() {
  static auto* reporter = new std::shared_ptr<ErrorReporter>;
  return *reporter;
}

}  // namespace

std::optional<Event> printCapturedError(Event event) {
  console::printLine("--- " + upperCase(kClientDisplayName) + " CAPTURED ERROR ---");
  console::printLine("Error: " + event.errorText);
  console::printLine("-----------------------------");
  // Returns the event unchanged, so nothing is dropped.
  return event;
}

// Reads _options.maxBreadcrumbs from the member that has just been filled, which works only while
// _options is declared before _breadcrumbs.
ErrorReporter::ErrorReporter(ErrorReportingOptions options)
    : _options(std::move(options)), _breadcrumbs(std::make_shared<BreadcrumbBuffer>(_options.maxBreadcrumbs)) {}

std::shared_ptr<ErrorReporter> ErrorReporter::start(ErrorReportingOptions options) {
  std::shared_ptr<ErrorReporter> reporter(new ErrorReporter(std::move(options)));
  const ErrorReportingOptions& settings = reporter->_options;
  // An empty DSN turns reporting off without a message, while an unusable one prints why.
  if (settings.dsn.empty()) return reporter;
  try {
    reporter->_dsn = std::make_unique<Dsn>(parseDsn(settings.dsn));
  } catch (const DsnError& error) {
    console::printLine(std::string("Error reporting is off: ") + error.what());
    return reporter;
  }
  // The transport exists only with a valid DSN, and enabled, capture and flush all key off it.
  reporter->_transport = std::make_shared<EnvelopeTransport>(*reporter->_dsn, settings.sendTimeLimit, settings.debug);
  // The sink captures the buffer's shared pointer and not the reporter, so a console line from any
  // thread touches only the mutex-guarded buffer.
  reporter->_consoleSink = console::addSink(
      [breadcrumbs = reporter->_breadcrumbs](std::string_view line) { breadcrumbs->add(consoleBreadcrumb(line)); });
  if (!settings.crashFolder.empty()) {
    // Listed before install, which makes the folder when it is missing; a missing folder simply
    // gives no files.
    std::vector<std::filesystem::path> earlierCrashes = pendingCrashFiles(settings.crashFolder);
    reporter->_crashHandlerInstalled = CrashHandler::install(settings.crashFolder, settings.release);
    if (!reporter->_crashHandlerInstalled) {
      console::printLine("The native crash handler is off: its folder cannot be made");
    }
    if (!earlierCrashes.empty()) {
      // Started without waiting, so start returns at once; the coroutine holds its own copies of
      // the transport, the DSN and the options.
      async::startDetached(sendCrashFiles(reporter->_transport, *reporter->_dsn, std::move(earlierCrashes), settings));
    }
  }
  return reporter;
}

ErrorReporter::~ErrorReporter() {
  // Only a reporter that installed the handler removes it, so a disabled reporter, or one whose
  // install failed, leaves the handlers as they are.
  if (_crashHandlerInstalled) CrashHandler::uninstall();
}

bool ErrorReporter::enabled() const { return _transport != nullptr; }

void ErrorReporter::captureException(std::exception_ptr error) {
  capture(std::move(error), Level::error, "captureException", true);
}

void ErrorReporter::captureFatal(std::exception_ptr error, LastResortHandler handler) {
  // Fatal captures are marked unhandled, and the mechanism names the last-resort handler that
  // caught them.
  capture(std::move(error), Level::fatal, handler == LastResortHandler::view ? "viewError" : "unhandledAsyncError",
          false);
}

void ErrorReporter::capture(std::exception_ptr error, Level level, std::string mechanism, bool handled) {
  // A disabled reporter or a null exception_ptr produces nothing.
  if (!_transport || !error) return;
  Event event;
  event.eventId = newEventId();
  event.timestamp = QDateTime::currentDateTimeUtc();
  event.level = level;
  event.errorText = async::errorText(error);
  event.exceptionType = exceptionTypeOf(error);
  event.exceptionValue = event.errorText;
  event.mechanism = std::move(mechanism);
  event.handled = handled;
  // Skips the frames of capture and its public caller, so the stack starts at the code that
  // reported.
  event.frames = currentStack(kReporterFrames);
  event.breadcrumbs = _breadcrumbs->snapshot();
  event.release = _options.release;
  event.environment = _options.environment;
  event.attachUserAddress = _options.sendDefaultPii;
  event.modulePathsInFrames = _options.modulePathsInFrames;
  if (_options.beforeSend) {
    // A hook that fails must not cost the report: the event goes as it was.
    try {
      // None from the hook drops the event; a returned event replaces it.
      std::optional<Event> kept = _options.beforeSend(event);
      if (!kept) return;
      event = std::move(*kept);
    } catch (...) {
    }
  }
  // Not awaited: the send runs on its own, and the transport counts it, which is what flush waits
  // on.
  async::startDetached(EnvelopeTransport::send(_transport, eventEnvelope(*_dsn, event, QDateTime::currentDateTimeUtc())));
}

void ErrorReporter::addBreadcrumb(Breadcrumb breadcrumb) {
  // Only a breadcrumb without a valid time gets the current one.
  if (!breadcrumb.timestamp.isValid()) breadcrumb.timestamp = QDateTime::currentDateTimeUtc();
  _breadcrumbs->add(std::move(breadcrumb));
}

QCoro::Task<void> ErrorReporter::flush(std::chrono::milliseconds limit) {
  // Without a transport the flush completes at once.
  if (_transport) co_await EnvelopeTransport::drain(_transport, limit);
}

void startErrorReporting(ErrorReportingOptions options) {
  // The earlier client lets go of the crash handler before the new one installs its own.
  processReporter().reset();
  processReporter() = ErrorReporter::start(std::move(options));
}

void stopErrorReporting() { processReporter().reset(); }

std::shared_ptr<ErrorReporter> errorReporter() { return processReporter(); }

void captureException(std::exception_ptr error) {
  // The copied shared pointer keeps the reporter alive for the call, even if reporting is stopped
  // meanwhile.
  if (auto reporter = processReporter()) reporter->captureException(std::move(error));
}

void captureFatal(std::exception_ptr error, LastResortHandler handler) {
  if (auto reporter = processReporter()) reporter->captureFatal(std::move(error), handler);
}

void addBreadcrumb(Breadcrumb breadcrumb) {
  if (auto reporter = processReporter()) reporter->addBreadcrumb(std::move(breadcrumb));
}

QCoro::Task<void> flush(std::chrono::milliseconds limit) {
  // The copy keeps the reporter alive across the suspension, even if stopErrorReporting runs
  // before the drain ends.
  if (auto reporter = processReporter()) co_await reporter->flush(limit);
}

}  // namespace zovra::error_reporting
