/*
 * Routes SIGTERM and SIGINT into the Qt loop through a socket pair. The constructor installs
 * writeSignal as the handler and puts a notifier on the other end. The notifier's slot reads the
 * queued signal numbers and calls the callback once per byte. The destructor puts the saved
 * handlers back and closes both ends.
 */
#include "host/linux/termination_signals.h"

#include <array>
#include <csignal>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zovra::host {
namespace {

constexpr std::array<int, 2> kSignals{SIGTERM, SIGINT};

// The pipe's ends: the handler writes to [0], the loop reads [1].
int ends[2] = {-1, -1};
struct sigaction previous[kSignals.size()];

void writeSignal(int number) {
  // Saved and restored because write may change errno under the code the signal interrupted.
  const int saved = errno;
  const char byte = static_cast<char>(number);
  // Async-signal-safe; a full pipe already holds a signal the loop has not read.
  [[maybe_unused]] const ssize_t written = ::write(ends[0], &byte, 1);
  errno = saved;
}

std::string nameOf(int number) { return number == SIGTERM ? "SIGTERM" : number == SIGINT ? "SIGINT" : "a signal"; }

}  // namespace

TerminationSignals::TerminationSignals(std::function<void(const std::string& signalName)> onSignal)
    : _onSignal(std::move(onSignal)) {
  // If socketpair fails, no handler is installed and the destructor does nothing.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, ends) != 0) return;
  _notifier = std::make_unique<QSocketNotifier>(ends[1], QSocketNotifier::Read);
  QObject::connect(_notifier.get(), &QSocketNotifier::activated, _notifier.get(), [this] {
    char numbers[16];
    // The socket is nonblocking, so with nothing queued count is -1 and the loop does not run.
    // More than 16 queued bytes are left for the next activation.
    const ssize_t count = ::read(ends[1], numbers, sizeof numbers);
    for (ssize_t i = 0; i < count; ++i) _onSignal(nameOf(numbers[i]));
  });
  struct sigaction action {};
  action.sa_handler = writeSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < kSignals.size(); ++i) ::sigaction(kSignals[i], &action, &previous[i]);
}

TerminationSignals::~TerminationSignals() {
  if (!_notifier) return;
  for (std::size_t i = 0; i < kSignals.size(); ++i) ::sigaction(kSignals[i], &previous[i], nullptr);
  _notifier.reset();
  ::close(ends[0]);
  ::close(ends[1]);
  ends[0] = ends[1] = -1;
}

}  // namespace zovra::host
