#pragma once

#include <chrono>
#include <cstddef>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include "console/console.h"
#include "error_reporting/event.h"

namespace zovra::error_reporting {

class BreadcrumbBuffer;
class EnvelopeTransport;
struct Dsn;

// Sees every event before it is sent: returns it (changed or not) to send it, none to drop it.
using BeforeSend = std::function<std::optional<Event>(Event)>;

// The two handlers that errors nobody caught end up in.
enum class LastResortHandler {
  view,          // errors raised while building, laying out or painting views, and in their callbacks
  asynchronous,  // errors that escaped a task nobody awaited
};

struct ErrorReportingOptions {
  // Where reports go. Empty: the client is off. Unusable: the client is off and says so once.
  std::string dsn;
  // Share of operations traced for performance. This client traces none, which is what 0 asks.
  double tracesSampleRate = 0.0;
  // Attach the default personal information: the sender's network address, which the service
  // reads from the connection.
  bool sendDefaultPii = true;
  // Each stack frame names the executable or library it lies in.
  bool modulePathsInFrames = true;
  // The client's own diagnostic lines (to the terminal only).
  bool debug = false;
  BeforeSend beforeSend;
  std::string release;  // "zovra@0.3.7+0"
  std::string environment = "production";
  // Where the native crash handler writes, and where the crash files of earlier runs wait.
  // Empty: no native crash handler.
  std::filesystem::path crashFolder;
  std::size_t maxBreadcrumbs = 100;
  // One send gives up after this long.
  std::chrono::milliseconds sendTimeLimit = std::chrono::seconds(30);
};

// The start-up's before-send hook: prints a banner with the client's name in capitals
// ("--- SENTRY CAPTURED ERROR ---"), "Error: " and the captured error, and a line of 29
// hyphens, then passes the event on unchanged.
std::optional<Event> printCapturedError(Event event);

// Our client of the error-reporting service. While it is on, every console line becomes a
// breadcrumb (console lines hold no patient values and no secrets), captured errors are sent
// as events in the service's envelope format, the native crash handler is installed and the
// crash files that earlier runs left are sent and removed. Used on the loop, except
// addBreadcrumb.
class ErrorReporter {
 public:
  static std::shared_ptr<ErrorReporter> start(ErrorReportingOptions options);
  ~ErrorReporter();
  ErrorReporter(const ErrorReporter&) = delete;
  ErrorReporter& operator=(const ErrorReporter&) = delete;

  bool enabled() const;

  // An error the application chose to report (level "error", handled).
  void captureException(std::exception_ptr error);
  // An error that reached a last-resort handler (level "fatal", unhandled). The handler still
  // prints it and restarts: this only reports it.
  void captureFatal(std::exception_ptr error, LastResortHandler handler);

  // From any thread.
  void addBreadcrumb(Breadcrumb breadcrumb);

  // Completes once the reports sent so far have gone (or after `limit`): a process about to
  // end (a restart) awaits it first, or its last report is lost.
  QCoro::Task<void> flush(std::chrono::milliseconds limit);

 private:
  explicit ErrorReporter(ErrorReportingOptions options);
  void capture(std::exception_ptr error, Level level, std::string mechanism, bool handled);

  ErrorReportingOptions _options;
  std::unique_ptr<Dsn> _dsn;
  std::shared_ptr<BreadcrumbBuffer> _breadcrumbs;
  std::shared_ptr<EnvelopeTransport> _transport;  // null while off
  console::SinkRegistration _consoleSink;
  bool _crashHandlerInstalled = false;
};

// The process's client, which the last-resort handlers, the recorders and the screens report
// to. Starting again replaces it. Until it is started (and while it is off) the calls below do
// nothing. On the loop.
void startErrorReporting(ErrorReportingOptions options);
void stopErrorReporting();
std::shared_ptr<ErrorReporter> errorReporter();

// Reports an error the application caught, for example the settings dialog's test row.
void captureException(std::exception_ptr error);
// For the two last-resort handlers: reports the error that reached them as a fatal event.
void captureFatal(std::exception_ptr error, LastResortHandler handler);
void addBreadcrumb(Breadcrumb breadcrumb);
QCoro::Task<void> flush(std::chrono::milliseconds limit);

}  // namespace zovra::error_reporting
