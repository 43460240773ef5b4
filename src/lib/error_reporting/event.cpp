/*
 * Turns breadcrumbs, stack frames and events into the JSON objects of the service's payload, and
 * makes new event ids. Event::toJson builds a single exception entry from the event's type, value
 * and mechanism. It attaches the frames through StackFrame::toJson and the breadcrumbs through
 * Breadcrumb::toJson, then adds the kernel and CPU architecture that Qt reports when it is called.
 * Optional fields are left out when they are empty or switched off, rather than sent as empty
 * values.
 */
#include "error_reporting/event.h"

#include <QJsonArray>
#include <QString>
#include <QSysInfo>
#include <QUuid>

#include "error_reporting/client_identity.h"

namespace zovra::error_reporting {
namespace {

QString text(const std::string& value) { return QString::fromStdString(value); }

// Times are converted to UTC first, so events from any time zone read alike, and they keep their
// milliseconds.
QString timestampText(const QDateTime& time) { return time.toUTC().toString(Qt::ISODateWithMs); }

// Hexadecimal with no padding: the address 4096 becomes "0x1000".
QString address(std::uint64_t value) { return QStringLiteral("0x") + QString::number(value, 16); }

}  // namespace

std::string toString(Level level) {
  switch (level) {
    case Level::debug: return "debug";
    case Level::info: return "info";
    case Level::warning: return "warning";
    case Level::error: return "error";
    case Level::fatal: return "fatal";
  }
  // Reached only for a value outside the enumerators, which is then reported as "error".
  return "error";
}

QJsonObject Breadcrumb::toJson() const {
  QJsonObject json{{"timestamp", timestampText(timestamp)},
                   {"type", text(type)},
                   {"category", text(category)},
                   {"level", text(toString(level))}};
  // An empty message and empty data are left out entirely.
  if (!message.empty()) json["message"] = text(message);
  if (!data.empty()) {
    QJsonObject entries;
    for (const auto& [key, value] : data) entries[text(key)] = text(value);
    json["data"] = entries;
  }
  return json;
}

QJsonObject StackFrame::toJson(bool withModulePath) const {
  QJsonObject json{{"instruction_addr", address(instructionAddress)}};
  // "package" appears only when the event asks for module paths and the module is known; the
  // address is always sent.
  if (withModulePath && !module.empty()) json["package"] = text(module);
  if (!function.empty()) json["function"] = text(function);
  return json;
}

QJsonObject Event::toJson() const {
  QJsonObject exception{{"type", text(exceptionType)},
                        {"value", text(exceptionValue)},
                        {"mechanism", QJsonObject{{"type", text(mechanism)}, {"handled", handled}}}};
  // An error without frames gets no "stacktrace" key, not an empty list.
  if (!frames.empty()) {
    QJsonArray stack;
    for (const StackFrame& frame : frames) stack.append(frame.toJson(modulePathsInFrames));
    exception["stacktrace"] = QJsonObject{{"frames", stack}};
  }
  QJsonArray crumbs;
  // The breadcrumbs key is always present, with an empty "values" array when there are none.
  for (const Breadcrumb& breadcrumb : breadcrumbs) crumbs.append(breadcrumb.toJson());

  QJsonObject json{
      {"event_id", text(eventId)},
      {"timestamp", timestampText(timestamp)},
      {"platform", "native"},
      {"level", text(toString(level))},
      {"exception", QJsonObject{{"values", QJsonArray{exception}}}},
      {"breadcrumbs", QJsonObject{{"values", crumbs}}},
      {"contexts",
       QJsonObject{{"os", QJsonObject{{"name", QSysInfo::kernelType()}, {"version", QSysInfo::kernelVersion()}}},
                   {"device", QJsonObject{{"arch", QSysInfo::currentCpuArchitecture()}}}}},
      {"sdk", QJsonObject{{"name", text(kClientName)}, {"version", text(kClientVersion)}}},
  };
  if (!release.empty()) json["release"] = text(release);
  if (!environment.empty()) json["environment"] = text(environment);
  // The user object is only added when asked for; otherwise the event carries no "user" key.
  if (attachUserAddress) json["user"] = QJsonObject{{"ip_address", "{{auto}}"}};
  return json;
}

// The Id128 form has no braces or hyphens, which gives the 32 hexadecimal digits the event id
// needs.
std::string newEventId() { return QUuid::createUuid().toString(QUuid::Id128).toStdString(); }

}  // namespace zovra::error_reporting
