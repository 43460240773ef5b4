#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <QDateTime>
#include <QJsonObject>

namespace zovra::error_reporting {

enum class Level { debug, info, warning, error, fatal };

std::string toString(Level level);

// Something that happened before an error, sent along with it: a console line, a change of
// screen, a click.
struct Breadcrumb {
  QDateTime timestamp;
  std::string type = "default";  // "debug", "navigation", "user"
  std::string category;          // "console", "navigation", "ui.click"
  std::string message;
  Level level = Level::info;
  std::map<std::string, std::string> data;

  QJsonObject toJson() const;
  bool operator==(const Breadcrumb&) const = default;
};

// One call of a stack, as far as the running program can tell without debug files.
struct StackFrame {
  std::uint64_t instructionAddress = 0;
  std::string module;    // the path of the executable or library, when known
  std::string function;  // demangled, when the module exports its name

  QJsonObject toJson(bool withModulePath) const;
  bool operator==(const StackFrame&) const = default;
};

// One report. The before-send hook may read and change every field.
struct Event {
  std::string eventId;  // 32 lower-case hexadecimal digits
  QDateTime timestamp;
  Level level = Level::error;
  // The captured error as the console shows it.
  std::string errorText;
  std::string exceptionType;
  std::string exceptionValue;
  std::string mechanism;  // how it was caught: "captureException", "viewError", "signalHandler", ...
  bool handled = true;
  std::vector<StackFrame> frames;  // oldest call first
  std::vector<Breadcrumb> breadcrumbs;
  std::string release;
  std::string environment;
  // The service fills in the sender's address from the connection ("{{auto}}").
  bool attachUserAddress = false;
  bool modulePathsInFrames = true;

  // The event's payload in the service's JSON form.
  QJsonObject toJson() const;
};

// A new event id.
std::string newEventId();

}  // namespace zovra::error_reporting
