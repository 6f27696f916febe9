#include "jex/port/Socket.h"

#include <cerrno>
#include <cstring>

#include <netdb.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace jex::detail::net {

bool resolveIPv4(const char* host, in_addr* address) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* result = nullptr;
  if (getaddrinfo(host, nullptr, &hints, &result) != 0 || result == nullptr) return false;
  *address = reinterpret_cast<sockaddr_in*>(result->ai_addr)->sin_addr;
  freeaddrinfo(result);
  return true;
}

int openStreamSocket() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  return fd < 0 ? kInvalidSocket : fd;
}

// One call (FIONBIO sets or clears O_NONBLOCK and leaves the other flags),
// where reading and rewriting the flags would take two on every connect.
bool setNonBlocking(int fd, bool nonBlocking) {
  int on = nonBlocking ? 1 : 0;
  return ioctl(fd, FIONBIO, &on) == 0;
}

int connectTo(int fd, const sockaddr_in& address) {
  for (;;) {
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return 0;
    if (errno != EINTR) return errno;
  }
}

namespace {
int waitFor(int fd, short events, int milliseconds) {
  pollfd p{fd, events, 0};
  for (;;) {
    int r = ::poll(&p, 1, milliseconds < 0 ? -1 : milliseconds);
    if (r >= 0) return r > 0 ? 1 : 0;
    if (errno != EINTR) return -1;
  }
}
}  // namespace

int waitWritable(int fd, int milliseconds) { return waitFor(fd, POLLOUT, milliseconds); }
int waitReadable(int fd, int milliseconds) { return waitFor(fd, POLLIN, milliseconds); }

int pendingError(int fd) {
  int error = 0;
  socklen_t length = sizeof error;
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return errno;
  return error;
}

long sendSome(int fd, const char* data, std::size_t length) {
  for (;;) {
    ssize_t n = ::send(fd, data, length, MSG_NOSIGNAL);
    if (n >= 0 || errno != EINTR) return static_cast<long>(n);
  }
}

long receiveSome(int fd, char* buffer, std::size_t size) {
  for (;;) {
    ssize_t n = ::recv(fd, buffer, size, 0);
    if (n >= 0 || errno != EINTR) return static_cast<long>(n);
  }
}

void closeSocket(int fd) {
  if (fd >= 0) ::close(fd);
}

int lastError() { return errno; }

std::string errorText(int code) {
  char buffer[256];
  // GNU strerror_r returns the text, which may or may not be the buffer.
  const char* text = strerror_r(code, buffer, sizeof buffer);
  return text ? text : "";
}

}  // namespace jex::detail::net
