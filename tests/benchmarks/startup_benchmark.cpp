// Start-up of `zovra` beside a bare Qt Widgets window of the same size, empty and with one line
// of text like the host's first view: each program is started as a process N times, in turn,
// on the X server of DISPLAY (with no other client drawing on it), and the medians of
// exec -> window mapped, exec -> first paint, exec -> settled frame and the peak resident
// memory are reported, the bare windows' figures beside zovra's.
//
// zovra starts as a physician's copy does, up to its sign-in screen: its update feed is served
// on 127.0.0.1 by the benchmark itself (the running version: nothing to update), and its backend
// options name loopback addresses where nothing answers (no start-up step reaches the backend
// before the sign-in screen). The first start's console output is checked for the sign-in
// screen, so that an error screen is never what was timed.
//
// What is painted is seen from outside, as a user would see it: the X DAMAGE extension reports
// every drawing on the screen (a damage object on the root window), and a drawing that falls
// inside the program's mapped top-level window counts as its paint. Qt windows have no
// background that the server would fill on mapping, so that drawing is the program's own. The
// settled frame is the first paint after the window's last change of size or place: a window
// that is moved or resized after its first paint has not settled until it is painted where it
// stays. A start ends once nothing has changed for a second after that frame; the window is
// then closed, and peak memory is the process's maximum resident set (wait4).
//
// --idle S starts zovra once more and reads its resident memory once it has painted (after 2 s)
// and again after S seconds without input, and the processor time it used in between.
// --compare PATH also starts another build of zovra (a copy of an earlier build, say) in the
// same rotation, so that both are measured under the same load.
//
//   scripts/test-env/keyring scripts/test-env/xvfb build/release/tests/startup_benchmark
//       [--runs N] [--each] [--idle S] [--compare PATH]
// (--each also prints every start's figures; the keyring gives the start-up's sign-out of the
// stored Google credential a credential store to talk to.) The machine's load average is
// printed with the figures: the programs take turns, but a busy machine stretches them all.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include "support/loopback_listener.h"
#include "support/x11_window_close.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

constexpr auto kWindowTimeLimit = std::chrono::seconds(20);
constexpr auto kExitTimeLimit = std::chrono::seconds(10);

struct Program {
  std::string label;
  std::string path;
  std::vector<std::string> arguments;
  // Set on top of the benchmark's own environment.
  std::map<std::string, std::string> environment;
  // Where its console output goes (/dev/null when empty).
  std::string output;
};

// The update feed on 127.0.0.1: every request gets the appcast of the running version.
class LoopbackFeed {
 public:
  LoopbackFeed() {
    const zovra::test_support::LoopbackListener listener = zovra::test_support::listenOnLoopback(16);
    _socket = listener.socket;
    _port = listener.port;
    if (_socket >= 0) _serving = std::thread([this] { serve(); });
  }
  ~LoopbackFeed() {
    shutdown(_socket, SHUT_RDWR);
    if (_serving.joinable()) _serving.join();
    close(_socket);
  }
  LoopbackFeed(const LoopbackFeed&) = delete;
  LoopbackFeed& operator=(const LoopbackFeed&) = delete;

  // Empty when it could not listen.
  std::string address() const { return _port ? "http://127.0.0.1:" + std::to_string(_port) : std::string(); }
  int requests() const { return _requests; }

 private:
  void serve() {
    static const std::string kBody =
        R"(<rss xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle"><channel><item>)"
        R"(<enclosure sparkle:os="windows" sparkle:version="0.3.7" url="https://example.com/zovra-setup.exe"/>)"
        R"(</item></channel></rss>)";
    const std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: application/xml\r\nContent-Length: " +
                               std::to_string(kBody.size()) + "\r\nConnection: close\r\n\r\n" + kBody;
    while (true) {
      const int connection = accept4(_socket, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) return;
      std::string request;
      char buffer[4096];
      while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t got = recv(connection, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        request.append(buffer, static_cast<size_t>(got));
      }
      if (request.find("\r\n\r\n") != std::string::npos) {
        ++_requests;
        (void)!send(connection, answer.data(), answer.size(), MSG_NOSIGNAL);
      }
      close(connection);
    }
  }

  int _socket = -1;
  int _port = 0;
  std::atomic<int> _requests{0};
  std::thread _serving;
};

struct Run {
  double mappedMs = 0;
  double paintedMs = 0;  // the first paint
  double settledMs = 0;  // the first paint after the last change of size or place
  double cpuMs = 0;  // of all its threads, until the settled frame: steadier than wall time on a busy machine
  double peakMiB = 0;
  double reshapes = 0;  // changes of size or place after the window was mapped
};

template <typename Reply>
using ReplyPointer = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply>
ReplyPointer<Reply> owned(Reply* reply) {
  return ReplyPointer<Reply>(reply, &std::free);
}

struct Rectangle {
  int x = 0, y = 0, width = 0, height = 0;
  bool intersects(const Rectangle& other) const {
    return x < other.x + other.width && other.x < x + width && y < other.y + other.height && other.y < y + height;
  }
  bool operator==(const Rectangle&) const = default;
};

// What the X server shows: top-level windows being mapped, and every drawing on the screen.
class ScreenWatch {
 public:
  ScreenWatch() : _connection(xcb_connect(nullptr, nullptr)) {}
  ~ScreenWatch() { xcb_disconnect(_connection); }
  ScreenWatch(const ScreenWatch&) = delete;
  ScreenWatch& operator=(const ScreenWatch&) = delete;

  // Empty when it watches; otherwise why it cannot.
  std::string start() {
    if (xcb_connection_has_error(_connection)) return "cannot connect to the X server of DISPLAY";
    const xcb_query_extension_reply_t* damage = xcb_get_extension_data(_connection, &xcb_damage_id);
    if (!damage || !damage->present) return "the X server has no DAMAGE extension";
    _damageEventBase = damage->first_event;
    owned(xcb_damage_query_version_reply(
        _connection, xcb_damage_query_version(_connection, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION), nullptr));
    _root = xcb_setup_roots_iterator(xcb_get_setup(_connection)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(_connection, _root, XCB_CW_EVENT_MASK, &mask);
    xcb_damage_create(_connection, xcb_generate_id(_connection), _root, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
    sync();
    return {};
  }

  // Forgets what happened so far (the previous program's window going away).
  void drain() {
    sync();
    while (auto* event = xcb_poll_for_event(_connection)) std::free(event);
  }

  enum class Seen { nothing, mapped, reshaped, painted };

  // Waits until `deadline` for the next thing of interest.
  Seen next(Clock::time_point deadline) {
    while (true) {
      auto event = owned(xcb_poll_for_event(_connection));
      if (!event) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0 || xcb_connection_has_error(_connection)) return Seen::nothing;
        pollfd descriptor{xcb_get_file_descriptor(_connection), POLLIN, 0};
        // Short waits, so that a program that dies without a window is noticed by the caller.
        if (poll(&descriptor, 1, static_cast<int>(std::min<long>(left, 50))) == 0) return Seen::nothing;
        continue;
      }
      const uint8_t type = event->response_type & 0x7f;
      if (type == XCB_MAP_NOTIFY && _window == XCB_WINDOW_NONE) {
        auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event.get());
        if (map->event != _root) continue;
        _window = map->window;
        auto geometry = owned(xcb_get_geometry_reply(_connection, xcb_get_geometry(_connection, map->window), nullptr));
        if (geometry) _windowArea = {geometry->x, geometry->y, geometry->width, geometry->height};
        return Seen::mapped;
      }
      if (type == XCB_CONFIGURE_NOTIFY && _window != XCB_WINDOW_NONE) {
        auto* configure = reinterpret_cast<xcb_configure_notify_event_t*>(event.get());
        const Rectangle area{configure->x, configure->y, configure->width, configure->height};
        if (configure->window != _window || area == _windowArea) continue;
        _windowArea = area;
        return Seen::reshaped;
      }
      if (type == _damageEventBase + XCB_DAMAGE_NOTIFY && _window != XCB_WINDOW_NONE) {
        auto* damage = reinterpret_cast<xcb_damage_notify_event_t*>(event.get());
        const Rectangle drawn{damage->area.x, damage->area.y, damage->area.width, damage->area.height};
        if (drawn.intersects(_windowArea)) return Seen::painted;
      }
    }
  }

  // The window mapped since the last forgetWindow, or XCB_WINDOW_NONE.
  xcb_window_t window() const { return _window; }
  void forgetWindow() { _window = XCB_WINDOW_NONE; }

  // What a window manager sends when the user closes the window.
  void requestClose(xcb_window_t window) { zovra::test_support::requestWindowClose(_connection, window); }

 private:
  void sync() { owned(xcb_get_input_focus_reply(_connection, xcb_get_input_focus(_connection), nullptr)); }

  xcb_connection_t* _connection;
  xcb_window_t _root = 0;
  uint8_t _damageEventBase = 0;
  xcb_window_t _window = XCB_WINDOW_NONE;
  Rectangle _windowArea;
};

std::optional<pid_t> spawn(const Program& program) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, program.output.empty() ? "/dev/null" : program.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  std::vector<char*> arguments{const_cast<char*>(program.path.c_str())};
  for (const std::string& argument : program.arguments) arguments.push_back(const_cast<char*>(argument.c_str()));
  arguments.push_back(nullptr);
  std::vector<std::string> variables;
  for (char** variable = environ; *variable; ++variable) {
    const std::string entry(*variable);
    if (!program.environment.contains(entry.substr(0, entry.find('=')))) variables.push_back(entry);
  }
  for (const auto& [name, value] : program.environment) variables.push_back(name + "=" + value);
  std::vector<char*> environment;
  for (std::string& variable : variables) environment.push_back(variable.data());
  environment.push_back(nullptr);
  pid_t pid = 0;
  const int failed = posix_spawn(&pid, program.path.c_str(), &actions, nullptr, arguments.data(), environment.data());
  posix_spawn_file_actions_destroy(&actions);
  if (failed) return std::nullopt;
  return pid;
}

// The processor time the process's live threads have used so far, in ms (the scheduler's own
// nanosecond count).
double processorMs(pid_t pid) {
  double nanoseconds = 0;
  std::error_code error;
  for (const auto& thread : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    std::ifstream schedstat(thread.path() / "schedstat");
    double onCpu = 0;
    if (schedstat >> onCpu) nanoseconds += onCpu;
  }
  return nanoseconds / 1e6;
}

// Waits for the process to end (killing it after the time limit); its peak resident memory in MiB.
double reap(pid_t pid) {
  const auto deadline = Clock::now() + kExitTimeLimit;
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, WNOHANG, &usage) == 0) {
    if (Clock::now() >= deadline) {
      std::fprintf(stderr, "process %d did not end after its window was closed; killing it\n", pid);
      kill(pid, SIGKILL);
      wait4(pid, &status, 0, &usage);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

struct Started {
  pid_t pid = 0;
  Run run;
};

// How long a window must stay as it is after a paint for that paint to count as settled.
constexpr auto kSettledFor = std::chrono::seconds(1);

// Starts the program and waits until its window has settled.
std::optional<Started> startUntilSettled(ScreenWatch& screen, const Program& program) {
  screen.drain();
  screen.forgetWindow();
  const Clock::time_point started = Clock::now();
  const std::optional<pid_t> pid = spawn(program);
  if (!pid) {
    std::fprintf(stderr, "%s: cannot start %s\n", program.label.c_str(), program.path.c_str());
    return std::nullopt;
  }
  Run run;
  const auto deadline = started + kWindowTimeLimit;
  std::optional<Clock::time_point> settledAt;  // of the paint since the last change, if any
  while (Clock::now() < deadline && !(settledAt && Clock::now() - *settledAt >= kSettledFor)) {
    switch (screen.next(settledAt ? std::min(deadline, *settledAt + kSettledFor) : deadline)) {
      case ScreenWatch::Seen::mapped: run.mappedMs = Milliseconds(Clock::now() - started).count(); break;
      case ScreenWatch::Seen::reshaped:
        ++run.reshapes;
        settledAt.reset();
        break;
      case ScreenWatch::Seen::painted:
        if (run.paintedMs == 0) run.paintedMs = Milliseconds(Clock::now() - started).count();
        if (!settledAt) {
          settledAt = Clock::now();
          run.settledMs = Milliseconds(*settledAt - started).count();
          run.cpuMs = processorMs(*pid);
        }
        break;
      case ScreenWatch::Seen::nothing:
        if (int status = 0; waitpid(*pid, &status, WNOHANG) == *pid) {
          std::fprintf(stderr, "%s ended (status %d) before its window settled\n", program.label.c_str(), status);
          return std::nullopt;
        }
        break;
    }
  }
  if (!settledAt) {
    std::fprintf(stderr, "%s: no painted window within %lld s\n", program.label.c_str(),
                 static_cast<long long>(kWindowTimeLimit.count()));
    kill(*pid, SIGKILL);
    reap(*pid);
    return std::nullopt;
  }
  return Started{*pid, run};
}

std::optional<Run> measure(ScreenWatch& screen, const Program& program) {
  std::optional<Started> started = startUntilSettled(screen, program);
  if (!started) return std::nullopt;
  screen.requestClose(screen.window());
  started->run.peakMiB = reap(started->pid);
  return started->run;
}

double residentMiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  }
  return 0;
}

// The processor time of the whole process so far in ms, threads that have ended included (in
// clock ticks: coarse, but the live threads' own counts would lose an ended thread's time).
double processTimeMs(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  const std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  double ticks = 0;
  // After the command: state is the 1st field, utime and stime the 12th and 13th.
  for (int index = 1; index <= 13 && fields >> field; ++index) {
    if (index >= 12) ticks += std::atof(field.c_str());
  }
  return ticks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Resident memory once started and after `seconds` without input, and the processor time of
// that idle stretch.
bool measureIdle(ScreenWatch& screen, const Program& program, int seconds) {
  std::optional<Started> started = startUntilSettled(screen, program);
  if (!started) return false;
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const double residentAtStart = residentMiB(started->pid);
  const double processorAtStart = processTimeMs(started->pid);
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const double residentAfter = residentMiB(started->pid);
  const double processorAfter = processTimeMs(started->pid);
  screen.requestClose(screen.window());
  reap(started->pid);
  std::printf("%s idle on its first screen: resident %.1f MiB after the start, %.1f MiB after %d s; "
              "processor time over those %d s %.1f ms\n",
              program.label.c_str(), residentAtStart, residentAfter, seconds, seconds,
              processorAfter - processorAtStart);
  return true;
}

// Whether the console output of a start shows that it reached the sign-in screen.
bool reachedSignIn(const std::string& path) {
  std::ifstream file(path);
  const std::string output((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  return output.find("Router detected auth state change: null") != std::string::npos &&
         output.find("could not start") == std::string::npos;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Medians of each figure, and the spread of the settled times.
struct Summary {
  Run median;
  double fastestMs = 0, slowestMs = 0;
};

Summary summarise(const std::vector<Run>& runs) {
  auto medianOf = [&](double Run::*figure) {
    std::vector<double> values;
    for (const Run& run : runs) values.push_back(run.*figure);
    return median(values);
  };
  const auto [fastest, slowest] = std::minmax_element(
      runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.settledMs < b.settledMs; });
  return {{medianOf(&Run::mappedMs), medianOf(&Run::paintedMs), medianOf(&Run::settledMs), medianOf(&Run::cpuMs),
           medianOf(&Run::peakMiB), medianOf(&Run::reshapes)},
          fastest->settledMs,
          slowest->settledMs};
}

// The machine's load average over the last minute.
std::string loadAverage() {
  std::ifstream file("/proc/loadavg");
  std::string oneMinute;
  file >> oneMinute;
  return oneMinute.empty() ? "unknown" : oneMinute;
}

Program zovraAt(const std::string& label, const std::string& path, const LoopbackFeed& feed) {
  return {label,
          path,
          {},
          {{"ZOVRA_WEB_PORTAL_ADDRESS", feed.address()},
           {"ZOVRA_BACKEND_API_KEY", "benchmark-api-key"},
           {"ZOVRA_BACKEND_APP_ID", "1:1234:web:abcd"},
           {"ZOVRA_BACKEND_PROJECT_ID", "demo-zovra"},
           {"ZOVRA_BACKEND_FIRESTORE", "127.0.0.1:1"},
           {"ZOVRA_BACKEND_FIRESTORE_TLS", "false"},
           {"ZOVRA_BACKEND_IDENTITY_TOOLKIT", "http://127.0.0.1:1"},
           {"ZOVRA_BACKEND_SECURE_TOKEN", "http://127.0.0.1:1"},
           {"ZOVRA_BACKEND_STORAGE", "http://127.0.0.1:1"},
           {"ZOVRA_ERROR_REPORTING_DSN", ""}},
          {}};
}

void printRow(const std::string& label, const Run& run, const std::string& spread) {
  std::printf("%-38s %9.1f %10.1f %10.1f %-15s %8.1f %9.1f %8.0f\n", label.c_str(), run.mappedMs, run.paintedMs,
              run.settledMs, spread.c_str(), run.cpuMs, run.peakMiB, run.reshapes);
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 10;
  bool each = false;
  int idleSeconds = 0;
  std::string compared;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--each") == 0) {
      each = true;
    } else if (std::strcmp(argv[i], "--idle") == 0 && i + 1 < argc) {
      idleSeconds = std::max(1, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--compare") == 0 && i + 1 < argc) {
      compared = argv[++i];
    } else {
      std::fprintf(stderr,
                   "usage: %s [--runs N] [--each] [--idle S] [--compare PATH]   (on an X server of its own: "
                   "scripts/test-env/keyring scripts/test-env/xvfb %s)\n",
                   argv[0], argv[0]);
      return 2;
    }
  }
  LoopbackFeed feed;
  if (feed.address().empty()) {
    std::fprintf(stderr, "startup_benchmark: cannot serve the update feed on 127.0.0.1\n");
    return 2;
  }

  ScreenWatch screen;
  if (const std::string problem = screen.start(); !problem.empty()) {
    std::fprintf(stderr, "startup_benchmark: %s\n", problem.c_str());
    return 2;
  }

  std::vector<Program> programs = {
      {"bare window", STARTUP_BENCHMARK_BARE_WINDOW, {}, {}, {}},
      {"bare window with text", STARTUP_BENCHMARK_BARE_WINDOW, {"--text"}, {}, {}},
      zovraAt("zovra", STARTUP_BENCHMARK_ZOVRA, feed),
  };
  if (!compared.empty()) programs.push_back(zovraAt("compared zovra", compared, feed));
  constexpr size_t kBareWindows = 2;
  // The first start of each zovra writes its console, to check that it reached the sign-in screen.
  std::vector<Program> firstStarts = programs;
  for (size_t p = kBareWindows; p < programs.size(); ++p) {
    char consoleFile[] = "/tmp/startup_benchmark_console_XXXXXX";
    const int consoleDescriptor = mkstemp(consoleFile);
    if (consoleDescriptor < 0) return 2;
    close(consoleDescriptor);
    firstStarts[p].output = consoleFile;
  }
  const std::string loadAtStart = loadAverage();
  // One unmeasured start of each first, so that every measured start finds its files cached;
  // then the programs take turns, so that a change of the machine's load hits all alike.
  std::vector<std::vector<Run>> results(programs.size());
  for (int round = -1; round < runs; ++round) {
    for (size_t p = 0; p < programs.size(); ++p) {
      std::optional<Run> run = measure(screen, round < 0 ? firstStarts[p] : programs[p]);
      if (!run) return 1;
      if (round < 0) {
        if (p >= kBareWindows && !reachedSignIn(firstStarts[p].output)) {
          std::fprintf(stderr, "%s did not reach its sign-in screen; its console output is in %s\n",
                       programs[p].label.c_str(), firstStarts[p].output.c_str());
          return 1;
        }
        continue;
      }
      results[p].push_back(*run);
      if (each) printRow(programs[p].label, *run, "");
    }
  }

  std::printf("%d starts each, medians; load average %s at the start, %s at the end\n", runs, loadAtStart.c_str(),
              loadAverage().c_str());
  std::printf("(settled: the first paint after the last change of size or place, fastest-slowest; cpu: until the "
              "settled frame; reshapes: changes of size or place after mapping)\n");
  std::printf("%-38s %9s %10s %10s %-15s %8s %9s %8s\n", "", "mapped ms", "painted ms", "settled ms", "", "cpu ms",
              "peak MiB", "reshapes");
  std::vector<Summary> summaries;
  for (size_t p = 0; p < programs.size(); ++p) {
    summaries.push_back(summarise(results[p]));
    const Summary& s = summaries.back();
    char spread[32];
    std::snprintf(spread, sizeof spread, "%.1f-%.1f", s.fastestMs, s.slowestMs);
    printRow(programs[p].label, s.median, spread);
  }
  for (size_t z = kBareWindows; z < programs.size(); ++z) {
    const Run& zovra = summaries[z].median;
    for (size_t p = 0; p < kBareWindows; ++p) {
      const Run& bare = summaries[p].median;
      const std::string ratio = programs[z].label + " / " + programs[p].label;
      std::printf("%-38s %8.2fx %9.2fx %9.2fx %-15s %7.2fx %8.2fx\n", ratio.c_str(), zovra.mappedMs / bare.mappedMs,
                  zovra.paintedMs / bare.paintedMs, zovra.settledMs / bare.settledMs, "", zovra.cpuMs / bare.cpuMs,
                  zovra.peakMiB / bare.peakMiB);
    }
  }
  if (!compared.empty()) std::printf("compared zovra: %s\n", compared.c_str());
  std::printf("update feed requests served: %d\n", feed.requests());
  if (idleSeconds > 0 && !measureIdle(screen, programs[kBareWindows], idleSeconds)) return 1;
  for (size_t p = kBareWindows; p < programs.size(); ++p) std::remove(firstStarts[p].output.c_str());
  return 0;
}
