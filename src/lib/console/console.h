#pragma once

#include <functional>
#include <memory>
#include <string_view>

namespace zovra::console {

// Where the application's console lines go besides the terminal (a log file, the error
// reporter's breadcrumbs). Called on the thread that printed, with the line without its end;
// a sink must not print.
using Sink = std::function<void(std::string_view line)>;

// Keeps a sink attached for as long as it lives.
class SinkRegistration {
 public:
  SinkRegistration() = default;
  SinkRegistration(const SinkRegistration&) = delete;
  SinkRegistration& operator=(const SinkRegistration&) = delete;
  SinkRegistration(SinkRegistration&&) noexcept;
  SinkRegistration& operator=(SinkRegistration&&) noexcept;
  ~SinkRegistration();

 private:
  friend SinkRegistration addSink(Sink sink);
  explicit SinkRegistration(int id) : _id(id) {}
  void release();
  int _id = 0;
};

// Every line the application prints goes through here: to standard output, then to each sink.
// Lines carry ids, counts and key names, never patient values or secrets.
void printLine(std::string_view line);

// A line meant for a developer at the terminal only, never kept in a file or sent anywhere.
void printToTerminalOnly(std::string_view line);

// A line about the console's own outlets (a log file that stopped or came back): to standard
// error, then to each sink. A sink may call it: the line then follows, once the line being
// printed has passed every sink.
void printWarning(std::string line);

[[nodiscard]] SinkRegistration addSink(Sink sink);

}  // namespace zovra::console
