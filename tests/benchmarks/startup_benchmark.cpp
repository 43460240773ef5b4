// Start-up of `zovra` beside a bare Qt Widgets window of the same size, empty and with one line
// of text like the host's first view: each program is started as a process N times, in turn,
// on the X server of DISPLAY (with no other client drawing on it), and the medians of
// exec -> window mapped, exec -> first paint and the peak resident memory are reported.
//
// zovra starts as a physician's copy does, up to its sign-in screen: its update feed is served
// on 127.0.0.1 by the benchmark itself (the running version: nothing to update), and its backend
// options name loopback addresses where nothing answers (no start-up step reaches the backend
// before the sign-in screen). The first start's console output is checked for the sign-in
// screen, so that an error screen is never what was timed.
//
// The first paint is seen from outside, as a user would see it: the X DAMAGE extension reports
// every drawing on the screen (a damage object on the root window), and the first drawing that
// falls inside the program's mapped top-level window counts. Qt windows have no background
// that the server would fill on mapping, so that drawing is the program's own. Peak memory is
// the process's maximum resident set (wait4), read after the window was closed.
//
// --idle S starts zovra once more and reads its resident memory once it has painted (after 2 s)
// and again after S seconds without input, and the processor time it used in between.
//
//   scripts/test-env/keyring scripts/test-env/xvfb build/release/tests/startup_benchmark
//       [--runs N] [--each] [--idle S]
// (--each also prints every start's figures; the keyring gives the start-up's sign-out of the
// stored Google credential a credential store to talk to.)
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

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>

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
    _socket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (_socket < 0 || bind(_socket, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(_socket, 16) != 0 ||
        getsockname(_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      return;
    }
    _port = ntohs(address.sin_port);
    _serving = std::thread([this] { serve(); });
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
  double paintedMs = 0;
  double cpuMs = 0;  // of all its threads, until the first paint: steadier than wall time on a busy machine
  double peakMiB = 0;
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

  enum class Seen { nothing, mapped, painted };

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

// Starts the program and waits for its first paint.
std::optional<Started> startUntilPainted(ScreenWatch& screen, const Program& program) {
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
  bool painted = false;
  while (!painted && Clock::now() < deadline) {
    switch (screen.next(deadline)) {
      case ScreenWatch::Seen::mapped: run.mappedMs = Milliseconds(Clock::now() - started).count(); break;
      case ScreenWatch::Seen::painted:
        run.paintedMs = Milliseconds(Clock::now() - started).count();
        run.cpuMs = processorMs(*pid);
        painted = true;
        break;
      case ScreenWatch::Seen::nothing:
        if (int status = 0; waitpid(*pid, &status, WNOHANG) == *pid) {
          std::fprintf(stderr, "%s ended (status %d) before its window was painted\n", program.label.c_str(), status);
          return std::nullopt;
        }
        break;
    }
  }
  if (!painted) {
    std::fprintf(stderr, "%s: no painted window within %lld s\n", program.label.c_str(),
                 static_cast<long long>(kWindowTimeLimit.count()));
    kill(*pid, SIGKILL);
    reap(*pid);
    return std::nullopt;
  }
  return Started{*pid, run};
}

std::optional<Run> measure(ScreenWatch& screen, const Program& program) {
  std::optional<Started> started = startUntilPainted(screen, program);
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
  std::optional<Started> started = startUntilPainted(screen, program);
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

// Medians of each figure, and the spread of the painted times.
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
      runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.paintedMs < b.paintedMs; });
  return {{medianOf(&Run::mappedMs), medianOf(&Run::paintedMs), medianOf(&Run::cpuMs), medianOf(&Run::peakMiB)},
          fastest->paintedMs,
          slowest->paintedMs};
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 10;
  bool each = false;
  int idleSeconds = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--each") == 0) {
      each = true;
    } else if (std::strcmp(argv[i], "--idle") == 0 && i + 1 < argc) {
      idleSeconds = std::max(1, std::atoi(argv[++i]));
    } else {
      std::fprintf(stderr,
                   "usage: %s [--runs N] [--each] [--idle S]   (on an X server of its own: scripts/test-env/keyring "
                   "scripts/test-env/xvfb %s)\n",
                   argv[0], argv[0]);
      return 2;
    }
  }
  LoopbackFeed feed;
  if (feed.address().empty()) {
    std::fprintf(stderr, "startup_benchmark: cannot serve the update feed on 127.0.0.1\n");
    return 2;
  }
  char consoleFile[] = "/tmp/startup_benchmark_console_XXXXXX";
  const int consoleDescriptor = mkstemp(consoleFile);
  if (consoleDescriptor < 0) return 2;
  close(consoleDescriptor);

  ScreenWatch screen;
  if (const std::string problem = screen.start(); !problem.empty()) {
    std::fprintf(stderr, "startup_benchmark: %s\n", problem.c_str());
    return 2;
  }

  const std::vector<Program> programs = {
      {"bare window", STARTUP_BENCHMARK_BARE_WINDOW, {}, {}, {}},
      {"bare window with text", STARTUP_BENCHMARK_BARE_WINDOW, {"--text"}, {}, {}},
      {"zovra",
       STARTUP_BENCHMARK_ZOVRA,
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
       {}},
  };
  std::vector<Program> firstStarts = programs;
  firstStarts.back().output = consoleFile;
  // One unmeasured start of each first, so that every measured start finds its files cached;
  // then the programs take turns, so that a change of the machine's load hits all alike.
  std::vector<std::vector<Run>> results(programs.size());
  for (int round = -1; round < runs; ++round) {
    for (size_t p = 0; p < programs.size(); ++p) {
      std::optional<Run> run = measure(screen, round < 0 ? firstStarts[p] : programs[p]);
      if (!run) return 1;
      if (round < 0) {
        if (p + 1 == programs.size() && !reachedSignIn(consoleFile)) {
          std::fprintf(stderr, "zovra did not reach its sign-in screen; its console output is in %s\n", consoleFile);
          return 1;
        }
        continue;
      }
      results[p].push_back(*run);
      if (each) {
        std::printf("%-30s %10.1f %11.1f %17s %8.1f %9.1f\n", programs[p].label.c_str(), run->mappedMs, run->paintedMs,
                    "", run->cpuMs, run->peakMiB);
      }
    }
  }

  std::printf("%d starts each, medians (painted: fastest-slowest; cpu: until the first paint)\n", runs);
  std::printf("%-30s %10s %11s %17s %8s %9s\n", "", "mapped ms", "painted ms", "", "cpu ms", "peak MiB");
  std::vector<Summary> summaries;
  for (size_t p = 0; p < programs.size(); ++p) {
    const Summary s = summarise(results[p]);
    summaries.push_back(s);
    std::printf("%-30s %10.1f %11.1f %8.1f-%-8.1f %8.1f %9.1f\n", programs[p].label.c_str(), s.median.mappedMs,
                s.median.paintedMs, s.fastestMs, s.slowestMs, s.median.cpuMs, s.median.peakMiB);
  }
  const Run& zovra = summaries.back().median;
  for (size_t p = 0; p + 1 < programs.size(); ++p) {
    const Run& bare = summaries[p].median;
    const std::string ratio = "zovra / " + programs[p].label;
    std::printf("%-30s %9.2fx %10.2fx %17s %7.2fx %8.2fx\n", ratio.c_str(), zovra.mappedMs / bare.mappedMs,
                zovra.paintedMs / bare.paintedMs, "", zovra.cpuMs / bare.cpuMs, zovra.peakMiB / bare.peakMiB);
  }
  std::printf("update feed requests served: %d\n", feed.requests());
  if (idleSeconds > 0 && !measureIdle(screen, programs.back(), idleSeconds)) return 1;
  std::remove(consoleFile);
  return 0;
}
