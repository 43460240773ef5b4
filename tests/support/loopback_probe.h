#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

#include "async/loop.h"
#include "async/manual_scheduler.h"
#include "console/console.h"

// Probes for the sign-ins' loopback listeners: raw connections that send what no browser
// would, a record of every log line, and the process's descriptors and memory.
namespace zovra::test_support {

// A TCP connection to a listener on 127.0.0.1 that sends exactly the bytes it is given, when
// it is told to. The connection completes in the kernel's backlog whether or not the listener
// has accepted it yet.
class RawConnection {
 public:
  explicit RawConnection(std::uint16_t port) : _fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    _connected = _fd >= 0 && ::connect(_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (_connected) ::fcntl(_fd, F_SETFL, ::fcntl(_fd, F_GETFL) | O_NONBLOCK);
  }
  ~RawConnection() { close(); }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool connected() const { return _connected; }

  // Sends all of `bytes`, letting the loop run while the kernel's buffers are full; false once
  // the listener has closed or reset the connection.
  bool send(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t sent = ::send(_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (sent > 0) {
        bytes.remove_prefix(static_cast<std::size_t>(sent));
      } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        if (receive()) return false;
        QCoreApplication::processEvents();
      } else {
        return false;
      }
    }
    return true;
  }

  // Lets the loop run until the listener has closed the connection (its answer, if any, is
  // then in received()); false when it is still open after `wait`.
  bool waitUntilClosed(std::chrono::milliseconds wait = std::chrono::seconds(5)) {
    return QTest::qWaitFor([this] { return receive(); }, static_cast<int>(wait.count()));
  }

  // Lets the loop run for a moment and tells whether the connection is still open.
  bool stillOpenAfter(std::chrono::milliseconds moment) {
    QTest::qWait(static_cast<int>(moment.count()));
    return open();
  }

  // Whether the listener has not closed the connection yet, as far as has arrived.
  bool open() { return !receive(); }

  // The answer's status line, without its line end; empty when none came.
  std::string statusLine() const { return _received.substr(0, _received.find("\r\n")); }
  std::string body() const {
    const auto end = _received.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : _received.substr(end + 4);
  }
  const std::string& received() const { return _received; }

  void close() {
    if (_fd >= 0) ::close(_fd);
    _fd = -1;
  }

 private:
  // Reads what has arrived; true once the listener closed or reset the connection.
  bool receive() {
    if (_closed) return true;
    char buffer[4096];
    for (;;) {
      const ssize_t got = ::recv(_fd, buffer, sizeof buffer, 0);
      if (got > 0) {
        _received.append(buffer, static_cast<std::size_t>(got));
      } else if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        return false;
      } else {
        _closed = true;
        return true;
      }
    }
  }

  int _fd;
  bool _connected = false;
  bool _closed = false;
  std::string _received;
};

// Every line logged through Qt's message handler or printed through the console while it lives.
class LogCapture {
 public:
  LogCapture()
      : _previous(qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
          lines().push_back(text.toStdString());
        })),
        _console(console::addSink([](std::string_view line) { lines().emplace_back(line); })) {
    lines().clear();
  }
  ~LogCapture() { qInstallMessageHandler(_previous); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // The first line that holds one of `secrets`.
  std::optional<std::string> lineWithAnyOf(const std::vector<std::string>& secrets) const {
    for (const std::string& line : lines())
      for (const std::string& secret : secrets)
        if (!secret.empty() && line.find(secret) != std::string::npos) return line;
    return std::nullopt;
  }

 private:
  static std::vector<std::string>& lines() {
    static std::vector<std::string> captured;
    return captured;
  }

  QtMessageHandler _previous;
  console::SinkRegistration _console;
};

inline std::size_t openDescriptors() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

inline std::int64_t residentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::int64_t size = 0;
  std::int64_t resident = 0;
  statm >> size >> resident;
  return resident * ::sysconf(_SC_PAGESIZE);
}

// What a hostile local process or page does to a listener before the real browser comes; its
// connections stay open until the browser has been served.
struct Hostile {
  std::uint16_t port;
  std::shared_ptr<async::ManualScheduler> clock;
  // A request target that the listener would take: its path, the right state, and tokens or a
  // code of the attacker's; so that only the flaw a visit adds can be what stops it.
  std::string takenTarget;
  std::vector<std::unique_ptr<RawConnection>> connections;

  RawConnection& connect() {
    connections.push_back(std::make_unique<RawConnection>(port));
    EXPECT_TRUE(connections.back()->connected());
    return *connections.back();
  }

  // Moves the manual clock, letting the loop deliver what was sent meanwhile.
  void pass(std::chrono::milliseconds time) {
    QTest::qWait(5);
    clock->advance(time);
    async::runPendingWork();
    QTest::qWait(5);
  }

  std::string host() const { return "127.0.0.1:" + std::to_string(port); }

  // A head asking for `target` with the listener's own Host and `extraHeaders` (whole lines).
  std::string request(const std::string& target, const std::string& extraHeaders = {},
                      const std::string& method = "GET") const {
    return method + " " + target + " HTTP/1.1\r\nHost: " + host() + "\r\n" + extraHeaders + "\r\n";
  }

  // Sends `head` on a connection of its own and expects the listener to answer with `status`
  // and close.
  void expectRefused(const std::string& head, const std::string& status) {
    RawConnection& visitor = connect();
    visitor.send(head);
    ASSERT_TRUE(visitor.waitUntilClosed());
    EXPECT_EQ(visitor.statusLine(), "HTTP/1.1 " + status) << visitor.received();
  }
};

struct HostileVisit {
  std::string name;
  std::function<void(Hostile&)> run;
};

// What every loopback listener must withstand.
inline std::vector<HostileVisit> hostileVisits() {
  using namespace std::chrono_literals;
  return {
      {"five connections that send one byte and close",
       [](Hostile& hostile) {
         for (int i = 0; i < 5; ++i) {
           hostile.connect().send("G");
           hostile.connections.back()->close();
         }
         QTest::qWait(20);
       }},
      {"a head that never ends is dropped after the idle limit",
       [](Hostile& hostile) {
         RawConnection& silent = hostile.connect();
         silent.send("GET " + hostile.takenTarget + " HTTP/1.1\r\nHost: " + hostile.host() + "\r\n");
         EXPECT_TRUE(silent.stillOpenAfter(20ms));
         hostile.pass(4s);
         EXPECT_TRUE(silent.stillOpenAfter(20ms));
         hostile.pass(1s);
         EXPECT_TRUE(silent.waitUntilClosed());
         EXPECT_EQ(silent.received(), "");
       }},
      {"a 100 KB head in one write",
       [](Hostile& hostile) {
         RawConnection& large = hostile.connect();
         large.send(hostile.request(hostile.takenTarget, "X-Padding: " + std::string(100 * 1024, 'a') + "\r\n"));
         ASSERT_TRUE(large.waitUntilClosed());
         // Bytes still unread when the listener closes reset the connection, so the answer
         // may be lost on the way; when it arrives it says why.
         if (!large.received().empty()) {
           EXPECT_EQ(large.statusLine(), "HTTP/1.1 431 Request Header Fields Too Large");
         }
       }},
      {"a head that passes the size limit piece by piece",
       [](Hostile& hostile) {
         RawConnection& growing = hostile.connect();
         const std::int64_t before = residentBytes();
         bool accepted = growing.send("GET " + hostile.takenTarget + "&padding=");
         for (int piece = 0; accepted && piece < 20 * 1024; ++piece) accepted = growing.send(std::string(1024, 'a'));
         EXPECT_FALSE(accepted) << "the listener took 20 MB of head";
         EXPECT_LT(residentBytes() - before, 8 << 20);
       }},
      {"a head of exactly the size limit is read",
       [](Hostile& hostile) {
         const std::string bare = hostile.request("/elsewhere");
         const std::string head =
             hostile.request("/elsewhere", "X-Padding: " + std::string(16 * 1024 - bare.size() - 13, 'a') + "\r\n");
         ASSERT_EQ(head.size(), 16u * 1024);
         hostile.expectRefused(head, "404 Not Found");
       }},
      {"another host name (DNS rebinding)",
       [](Hostile& hostile) {
         hostile.expectRefused("GET " + hostile.takenTarget + " HTTP/1.1\r\nHost: attacker.example:" +
                                   std::to_string(hostile.port) + "\r\n\r\n",
                               "421 Misdirected Request");
       }},
      {"the loopback address with another port",
       [](Hostile& hostile) {
         hostile.expectRefused("GET " + hostile.takenTarget + " HTTP/1.1\r\nHost: 127.0.0.1:1\r\n\r\n",
                               "421 Misdirected Request");
       }},
      {"no Host",
       [](Hostile& hostile) {
         hostile.expectRefused("GET " + hostile.takenTarget + " HTTP/1.0\r\n\r\n", "400 Bad Request");
       }},
      {"two Hosts",
       [](Hostile& hostile) {
         hostile.expectRefused(hostile.request(hostile.takenTarget, "Host: attacker.example\r\n"), "400 Bad Request");
       }},
      {"an absolute address as the target",
       [](Hostile& hostile) {
         hostile.expectRefused(hostile.request("http://" + hostile.host() + hostile.takenTarget), "400 Bad Request");
       }},
      {"a line feed without carriage return",
       [](Hostile& hostile) {
         hostile.expectRefused("GET " + hostile.takenTarget + " HTTP/1.1\nHost: " + hostile.host() + "\r\n\r\n",
                               "400 Bad Request");
       }},
      // Well past the listener's cap, yet few enough not to crowd the ephemeral ports that
      // other tests' peers are started on.
      {"eighty silent connections",
       [](Hostile& hostile) {
         for (int batch = 0; batch < 4; ++batch) {
           for (int i = 0; i < 20; ++i) hostile.connect();
           QTest::qWait(10);
         }
         // The listener keeps a few and lets the others go.
         auto openCount = [&hostile] {
           return std::count_if(hostile.connections.begin(), hostile.connections.end(),
                                [](const auto& connection) { return connection->open(); });
         };
         EXPECT_TRUE(QTest::qWaitFor([&] { return openCount() <= 16; })) << openCount() << " still open";
       }},
      {"a slow client that sends a byte now and then is dropped when its head's time is up",
       [](Hostile& hostile) {
         RawConnection& slow = hostile.connect();
         // Every byte comes within the idle limit; the head never ends.
         for (const char c : std::string("GET")) {
           slow.send(std::string(1, c));
           hostile.pass(3s);
         }
         EXPECT_TRUE(slow.stillOpenAfter(20ms)) << "dropped before the head's time was up";
         slow.send(" ");
         hostile.pass(1s);
         EXPECT_TRUE(slow.waitUntilClosed()) << "still open 10 s after it connected";
         EXPECT_EQ(slow.received(), "");
       }},
  };
}

}  // namespace zovra::test_support
