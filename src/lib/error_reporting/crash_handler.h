#pragma once

#include <filesystem>
#include <string>

namespace zovra::error_reporting {

// The native crash handler: when a fatal signal (a segmentation fault, a bus error, an illegal
// instruction, an arithmetic fault, an abort, a trap, a bad system call) hits the process, it
// writes which signal it was and the stack of the thread it hit to a file of its own in the
// crash folder ("crash-<process id>-<start time>.txt"), then lets the signal end the process
// as it would have. The file is written with async-signal-safe calls only: its path and first
// lines are prepared when the handler is installed. The next start reports and removes it.
class CrashHandler {
 public:
  static constexpr const char* kFilePrefix = "crash-";
  static constexpr const char* kFileSuffix = ".txt";

  // Replaces an earlier installation. The folder is made when missing; false (and nothing
  // installed) when it cannot be.
  static bool install(const std::filesystem::path& folder, const std::string& release);
  // Puts back the handlers that were there before.
  static void uninstall();
};

}  // namespace zovra::error_reporting
