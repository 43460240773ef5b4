#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// A plain TCP listener on 127.0.0.1, for stand-ins that answer on a thread of their own.
namespace zovra::test_support {

struct LoopbackListener {
  int socket = -1;  // -1 when it cannot listen
  int port = 0;
};

// Listens on a port the system picks.
inline LoopbackListener listenOnLoopback(int backlog) {
  LoopbackListener listener{::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0), 0};
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listener.socket < 0 || bind(listener.socket, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      listen(listener.socket, backlog) != 0 ||
      getsockname(listener.socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (listener.socket >= 0) close(listener.socket);
    return {};
  }
  listener.port = ntohs(address.sin_port);
  return listener;
}

}  // namespace zovra::test_support
