/*
 * Turns a host and port into socket addresses and drives a TCP socket through connecting, waiting,
 * sending and receiving, on POSIX calls. A caller resolves a host, opens a socket of an address's
 * family and connects; when connectTo answers EINPROGRESS, waitConnected tells how the attempt
 * ended before data moves. No state is kept between calls: the caller owns the descriptor until
 * closeSocket. Failures come back as return values, with the detail often still in errno, so
 * lastError has to be read before another call changes it.
 */
#include "jex/port/internal/Socket.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace jex::detail {

namespace {

// An IPv4 or IPv6 address literal (without a zone) names itself: the one
// address the resolver would answer, made without asking it.
bool literalAddress(const char* host, int port, Address* address) {
  if (port < 0 || port > 65535) return false;
  auto* v4 = reinterpret_cast<sockaddr_in*>(&address->storage);
  if (inet_pton(AF_INET, host, &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(static_cast<unsigned short>(port));
    address->length = sizeof(sockaddr_in);
    return true;
  }
  // The storage is zeroed before the IPv6 try, so flow information and scope stay 0 in a literal's
  // address.
  address->storage = sockaddr_storage{};
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&address->storage);
  if (inet_pton(AF_INET6, host, &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(static_cast<unsigned short>(port));
    address->length = sizeof(sockaddr_in6);
    return true;
  }
  address->storage = sockaddr_storage{};
  return false;
}

}  // namespace

int resolve(const char* host, int port, std::vector<Address>* addresses, int* sysError) {
  addresses->clear();
  *sysError = 0;
  Address literal;
  // A null host must not reach inet_pton, so it goes straight to getaddrinfo, which answers with
  // the loopback addresses.
  if (host != nullptr && literalAddress(host, port, &literal)) {
    addresses->push_back(literal);
    return 0;
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo* result = nullptr;
  const std::string service = std::to_string(port);
  const int code = getaddrinfo(host, service.c_str(), &hints, &result);
  if (code != 0) {
    // errno is copied at once, since a later call could overwrite it.
    if (code == EAI_SYSTEM) *sysError = errno;
    return code;
  }
  for (int family : {AF_INET, AF_INET6}) {
    for (addrinfo* a = result; a != nullptr; a = a->ai_next) {
      // The length check keeps the memcpy below within the storage.
      if (a->ai_family != family || a->ai_addrlen > sizeof(sockaddr_storage)) continue;
      Address address;
      std::memcpy(&address.storage, a->ai_addr, a->ai_addrlen);
      address.length = static_cast<socklen_t>(a->ai_addrlen);
      bool seen = false;
      for (const Address& other : *addresses)
        seen = seen ||
               (other.length == address.length && std::memcmp(&other.storage, &address.storage, address.length) == 0);
      if (!seen) addresses->push_back(address);
    }
  }
  freeaddrinfo(result);
  // A lookup that succeeds but yields no IPv4 or IPv6 address counts as an unknown name, so 0
  // always comes with at least one address.
  return addresses->empty() ? EAI_NONAME : 0;
}

std::string resolveErrorText(int code) { return gai_strerror(code); }

std::string addressText(const Address& address) {
  char host[INET6_ADDRSTRLEN] = "?";
  int port = 0;
  if (address.family() == AF_INET) {
    const auto* a = reinterpret_cast<const sockaddr_in*>(&address.storage);
    inet_ntop(AF_INET, &a->sin_addr, host, sizeof host);
    port = ntohs(a->sin_port);
    return std::string(host) + ":" + std::to_string(port);
  }
  // Any family but AF_INET is read as IPv6, so a default-made Address gives "[::]:0".
  const auto* a = reinterpret_cast<const sockaddr_in6*>(&address.storage);
  inet_ntop(AF_INET6, &a->sin6_addr, host, sizeof host);
  port = ntohs(a->sin6_port);
  return "[" + std::string(host) + "]:" + std::to_string(port);
}

int openStreamSocket(int family) {
  // Setting close-on-exec in the same call leaves no moment in which another thread's fork and
  // exec could inherit the descriptor.
  int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  return fd < 0 ? kInvalidSocket : fd;
}

int openNonBlockingStreamSocket(int family) {
  int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  return fd < 0 ? kInvalidSocket : fd;
}

// One call (FIONBIO sets or clears O_NONBLOCK and leaves the other flags),
// where reading and rewriting the flags would take two on every connect.
bool setNonBlocking(int fd, bool nonBlocking) {
  int on = nonBlocking ? 1 : 0;
  return ioctl(fd, FIONBIO, &on) == 0;
}

int connectTo(int fd, const Address& address) {
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address.storage), address.length) == 0) return 0;
  // An interrupted connect goes on in the background, like a non-blocking
  // one: its end is waited for, not started again.
  if (errno == EINTR) return EINPROGRESS;
  return errno;
}

namespace {
int waitFor(int fd, short events, int milliseconds) {
  pollfd p{fd, events, 0};
  for (;;) {
    // Every negative time becomes -1, the one value POSIX defines as waiting without limit.
    int r = ::poll(&p, 1, milliseconds < 0 ? -1 : milliseconds);
    // poll also reports errors and hang-ups that were not asked for, so 1 means the next call will
    // not block, not that it will succeed.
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
  // Reading SO_ERROR also clears it, so a second call would no longer see the same error.
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return errno;
  return error;
}

int waitConnected(int fd, int milliseconds, int* error) {
  pollfd p{fd, POLLOUT, 0};
  for (;;) {
    int r = ::poll(&p, 1, milliseconds < 0 ? -1 : milliseconds);
    if (r == 0) return 0;
    if (r > 0) break;
    if (errno != EINTR) return -1;
  }
  // A failed connect can be writable too, so POLLOUT counts as success only without an error flag.
  if ((p.revents & (POLLERR | POLLHUP | POLLNVAL)) == 0 && (p.revents & POLLOUT) != 0) return 1;
  *error = pendingError(fd);
  // A failure flag with no pending error still needs a code, so -2 never comes with an error of 0.
  if (*error == 0) *error = ECONNREFUSED;
  return -2;
}

bool readableNow(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) != 0;  // ready, or the poll failed: not idle either way
}

long sendSome(int fd, const char* data, std::size_t length) {
  for (;;) {
    // On a broken connection this gives -1 with EPIPE instead of a signal. Fewer bytes than asked
    // may go out, and the caller has to send the rest.
    ssize_t n = ::send(fd, data, length, MSG_NOSIGNAL);
    if (n >= 0 || errno != EINTR) return static_cast<long>(n);
  }
}

long receiveSome(int fd, char* buffer, std::size_t size) {
  for (;;) {
    // For a non-zero size, 0 means that the peer has ended its side.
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

}  // namespace jex::detail
