/*
 * Reads the files that the native crash handler left in the crash folder and turns each into a
 * fatal event. pendingCrashFiles lists the candidates by name and age, readCrashReport parses one
 * line-oriented file, and crashEvent builds the event from the parsed report. None of these remove
 * a file.
 */
#include "error_reporting/crash_report.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <system_error>

#include "error_reporting/crash_handler.h"
#include "error_reporting/stack_trace.h"

namespace zovra::error_reporting {
namespace {

std::string describeSignal(const std::string& name) {
  static const std::map<std::string, std::string> descriptions{
      {"SIGSEGV", "Segmentation fault"}, {"SIGBUS", "Bus error"},          {"SIGILL", "Illegal instruction"},
      {"SIGFPE", "Arithmetic exception"}, {"SIGABRT", "Aborted"},           {"SIGTRAP", "Trace or breakpoint trap"},
      {"SIGSYS", "Bad system call"}};
  const auto found = descriptions.find(name);
  // Names outside the table, an empty name included, get the generic description.
  return found != descriptions.end() ? found->second : "Fatal signal";
}

bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

std::vector<std::filesystem::path> pendingCrashFiles(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  // An error opening the folder or moving to the next entry ends the listing, so a missing folder
  // gives an empty list instead of an exception.
  for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    // Only regular files whose names carry the handler's prefix and suffix count.
    if (entry->is_regular_file(error) && startsWith(name, CrashHandler::kFilePrefix) &&
        name.ends_with(CrashHandler::kFileSuffix)) {
      files.push_back(entry->path());
    }
  }
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
    std::error_code ignored;
    // A file whose time cannot be read gets the minimum time value, so it sorts first.
    return std::filesystem::last_write_time(a, ignored) < std::filesystem::last_write_time(b, ignored);
  });
  return files;
}

std::optional<CrashReport> readCrashReport(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string line;
  // The first line must be exactly this header, so a file of any other kind is not a report.
  if (!std::getline(in, line) || line != "zovra crash report") return std::nullopt;
  CrashReport report;
  bool signalSeen = false;
  bool inStack = false;
  while (std::getline(in, line)) {
    if (inStack) {
      // Once the stack line has been seen, every later line is taken as a frame, and lines that
      // parseStackLine rejects are skipped.
      if (auto frame = parseStackLine(line)) report.frames.push_back(std::move(*frame));
    } else if (startsWith(line, "release ")) {
      // 8 is the length of "release ", so the rest of the line is the release as written.
      report.release = line.substr(8);
    } else if (startsWith(line, "time ")) {
      // Seconds since the epoch, in UTC; text that atoll cannot read gives 0.
      report.time = QDateTime::fromSecsSinceEpoch(std::atoll(line.c_str() + 5), Qt::UTC);
    } else if (startsWith(line, "signal ")) {
      const std::string rest = line.substr(7);
      const std::size_t blank = rest.find(' ');
      // For "signal 6 SIGABRT" the number is 6 and the name SIGABRT; without a blank the whole
      // rest is the number and the name stays empty.
      report.signal = std::atoi(rest.substr(0, blank).c_str());
      report.signalName = blank == std::string::npos ? "" : rest.substr(blank + 1);
      // A number of zero or less counts as no signal line, so such a report is dropped.
      signalSeen = report.signal > 0;
    } else if (line == "stack") {
      inStack = true;
    }
  }
  if (!signalSeen) return std::nullopt;
  // Reversed against the file's order, so the frames run oldest call first as CrashReport keeps
  // them.
  std::reverse(report.frames.begin(), report.frames.end());
  return report;
}

Event crashEvent(const CrashReport& report) {
  Event event;
  event.eventId = newEventId();
  // A report without a time line takes the current time.
  event.timestamp = report.time.isValid() ? report.time : QDateTime::currentDateTimeUtc();
  event.level = Level::fatal;
  // Without a name the type is the number, for example "signal 7", and the value then is "Fatal
  // signal".
  event.exceptionType = report.signalName.empty() ? "signal " + std::to_string(report.signal) : report.signalName;
  event.exceptionValue = describeSignal(report.signalName);
  event.errorText = event.exceptionType + ": " + event.exceptionValue;
  event.mechanism = "signalHandler";
  event.handled = false;
  event.frames = report.frames;
  event.release = report.release;
  return event;
}

}  // namespace zovra::error_reporting
