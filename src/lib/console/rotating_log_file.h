#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"

namespace zovra::console {

// The console's lines kept in a file, so that what happened can be read after a run without a
// terminal. The file ("zovra.log") starts afresh in place once it would pass its size: the full
// one becomes "zovra.log.1", the older ones move up, and the oldest beyond the kept count goes.
// Each line starts with its local time and the process id, since a copy that is starting and
// one that is ending can write to it at once. Only what the console prints reaches it (no
// tokens, no patient values); lines for the terminal only never do. Files are readable by the
// user alone.
//
// When the folder or the file cannot be written (a folder without write access, a full disk),
// one warning on standard error says that the log is off and why; each later line tries again,
// and a second warning says when the log is back.
class RotatingLogFile {
 public:
  struct Options {
    std::filesystem::path folder;
    std::string fileName = "zovra.log";
    std::uintmax_t maxFileBytes = 1024 * 1024;
    int keptOlderFiles = 3;
  };

  explicit RotatingLogFile(Options options);
  RotatingLogFile(const RotatingLogFile&) = delete;
  RotatingLogFile& operator=(const RotatingLogFile&) = delete;

  // Never throws: a line that cannot be written is dropped (the terminal still has it), and
  // the next line tries again.
  void write(std::string_view line);

  std::filesystem::path currentPath() const { return _options.folder / _options.fileName; }

 private:
  // Why the file cannot be opened; empty when it is open.
  std::string openCurrent();
  void rotate();
  // The warning to print when the log goes off (`reason`) or comes back (empty).
  std::optional<std::string> changeOfState(const std::string& reason);

  Options _options;
  std::string _process;
  std::mutex _mutex;
  std::ofstream _file;
  std::uintmax_t _size = 0;
  bool _off = false;
};

// Attaches a rotating log file in `folder` (made when missing) to the console for as long as
// the registration lives.
[[nodiscard]] SinkRegistration attachRotatingLogFile(RotatingLogFile::Options options);

}  // namespace zovra::console
