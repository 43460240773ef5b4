#include "error_reporting/crash_handler.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <iterator>
#include <system_error>

namespace zovra::error_reporting {
namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS};
constexpr int kMostFrames = 128;

// Everything the handler touches is prepared beforehand, in fixed storage.
char crashFilePath[4096];
char reportHeader[1024];
std::size_t reportHeaderLength = 0;
struct sigaction previousActions[std::size(kFatalSignals)];
bool installed = false;
std::atomic_flag handling = ATOMIC_FLAG_INIT;
// A stack overflow leaves no stack to run the handler on (the thread that installed it only).
alignas(16) char alternateStack[64 * 1024];

const char* signalName(int signal) {
  switch (signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGABRT: return "SIGABRT";
    case SIGTRAP: return "SIGTRAP";
    case SIGSYS: return "SIGSYS";
    default: return "UNKNOWN";
  }
}

void writeAll(int file, const char* data, std::size_t length) {
  while (length > 0) {
    const ssize_t written = ::write(file, data, length);
    if (written < 0) {
      if (errno == EINTR) continue;
      return;
    }
    data += written;
    length -= static_cast<std::size_t>(written);
  }
}

void writeText(int file, const char* text) { writeAll(file, text, std::strlen(text)); }

void writeNumber(int file, long long number) {
  char digits[24];
  std::size_t position = sizeof digits;
  const bool negative = number < 0;
  unsigned long long value = negative ? 0ULL - static_cast<unsigned long long>(number) : static_cast<unsigned long long>(number);
  do {
    digits[--position] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  if (negative) digits[--position] = '-';
  writeAll(file, digits + position, sizeof digits - position);
}

void restorePreviousActions() {
  for (std::size_t i = 0; i < std::size(kFatalSignals); ++i) ::sigaction(kFatalSignals[i], &previousActions[i], nullptr);
}

void onFatalSignal(int signal, siginfo_t*, void*) {
  // Only the first thread to crash writes; a second one finds the previous actions back.
  if (!handling.test_and_set()) {
    const int file = ::open(crashFilePath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (file >= 0) {
      writeAll(file, reportHeader, reportHeaderLength);
      timespec now{};
      ::clock_gettime(CLOCK_REALTIME, &now);
      writeText(file, "time ");
      writeNumber(file, now.tv_sec);
      writeText(file, "\nsignal ");
      writeNumber(file, signal);
      writeText(file, " ");
      writeText(file, signalName(signal));
      writeText(file, "\nstack\n");
      void* frames[kMostFrames];
      const int count = ::backtrace(frames, kMostFrames);
      // The first frame is this handler.
      if (count > 1) ::backtrace_symbols_fd(frames + 1, count - 1, file);
      ::close(file);
    }
  }
  // The signal stays blocked while this handler runs; once it returns, the raised signal meets
  // the previous action (by default: the process ends with it, as it would have without us).
  restorePreviousActions();
  ::raise(signal);
}

bool prepare(const std::filesystem::path& folder, const std::string& release) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return false;
  const auto started = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
  const std::string path = (folder / (std::string(CrashHandler::kFilePrefix) + std::to_string(::getpid()) + "-" +
                                      std::to_string(started) + CrashHandler::kFileSuffix))
                               .string();
  std::string safeRelease = release;
  for (char& c : safeRelease) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  const std::string header = "zovra crash report\nrelease " + safeRelease + "\n";
  if (path.size() >= sizeof crashFilePath || header.size() >= sizeof reportHeader) return false;
  std::memcpy(crashFilePath, path.c_str(), path.size() + 1);
  std::memcpy(reportHeader, header.data(), header.size());
  reportHeaderLength = header.size();
  return true;
}

}  // namespace

bool CrashHandler::install(const std::filesystem::path& folder, const std::string& release) {
  uninstall();
  if (!prepare(folder, release)) return false;
  // The first stack walk loads the unwinder, which a signal handler must not have to do.
  void* warmUp[4];
  ::backtrace(warmUp, 4);

  stack_t stack{};
  stack.ss_sp = alternateStack;
  stack.ss_size = sizeof alternateStack;
  ::sigaltstack(&stack, nullptr);

  struct sigaction action{};
  action.sa_sigaction = onFatalSignal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < std::size(kFatalSignals); ++i) ::sigaction(kFatalSignals[i], &action, &previousActions[i]);
  handling.clear();
  installed = true;
  return true;
}

void CrashHandler::uninstall() {
  if (!installed) return;
  restorePreviousActions();
  installed = false;
}

}  // namespace zovra::error_reporting
