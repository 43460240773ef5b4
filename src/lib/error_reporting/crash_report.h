#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <QDateTime>

#include "error_reporting/event.h"

namespace zovra::error_reporting {

// What the native crash handler wrote about a crash of an earlier run.
struct CrashReport {
  std::string release;
  QDateTime time;
  int signal = 0;
  std::string signalName;          // "SIGSEGV"
  std::vector<StackFrame> frames;  // oldest call first
};

// The crash files waiting in `folder`, oldest first.
std::vector<std::filesystem::path> pendingCrashFiles(const std::filesystem::path& folder);

// None when the file is not a crash report (or was cut off before its signal line).
std::optional<CrashReport> readCrashReport(const std::filesystem::path& file);

// The fatal event that reports it: the signal as the error, its stack, the crashed run's release.
Event crashEvent(const CrashReport& report);

}  // namespace zovra::error_reporting
