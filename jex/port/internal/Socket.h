// Socket services over POSIX: name resolution (IPv4 and IPv6), TCP stream
// sockets, blocking and non-blocking connect, readiness waits, send,
// receive, close, and the last error code with its text. Sending never
// raises SIGPIPE.
#ifndef JEX_PORT_INTERNAL_SOCKET_H
#define JEX_PORT_INTERNAL_SOCKET_H

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstddef>
#include <string>
#include <vector>

namespace jex::detail {

constexpr int kInvalidSocket = -1;

// One address of a host, with the port.
struct Address {
  sockaddr_storage storage{};
  socklen_t length = 0;
  int family() const { return storage.ss_family; }
};

// Resolves host (a name or an address literal) for TCP on port: its IPv4
// addresses first, then its IPv6 ones, each in the resolver's order,
// duplicates dropped. An IPv4 or IPv6 literal (without a zone) is its own
// one address, made without the resolver. Returns 0, or the resolver's
// error code (EAI_*); for EAI_SYSTEM *sysError gets errno.
int resolve(const char* host, int port, std::vector<Address>* addresses, int* sysError);
// The resolver's text for one of its error codes.
std::string resolveErrorText(int code);
// "127.0.0.1:8080" or "[::1]:8080".
std::string addressText(const Address& address);

// A new TCP stream socket of the family (close-on-exec), or kInvalidSocket.
int openStreamSocket(int family);
// The same, already non-blocking (one system call instead of two).
int openNonBlockingStreamSocket(int family);
bool setNonBlocking(int fd, bool nonBlocking);
// Starts or makes a connection: 0 when connected, EINPROGRESS when a
// non-blocking connect is under way, another errno value on failure.
int connectTo(int fd, const Address& address);
// Waits for readiness: 1 ready, 0 expired, -1 the wait failed. A negative
// time waits without limit.
int waitWritable(int fd, int milliseconds);
int waitReadable(int fd, int milliseconds);
// The pending error of a socket after a non-blocking connect (0 for none).
int pendingError(int fd);
// Waits for a non-blocking connect to end: 1 connected, 0 expired, -1 the
// wait failed (lastError() tells why), or -2 the connect failed (*error
// gets its errno). The poll's own answer tells success apart, so a
// connect that went through costs no call beyond the wait.
int waitConnected(int fd, int milliseconds, int* error);
// Whether data (or the end of data) is waiting on the socket now.
bool readableNow(int fd);
// Sends or receives once; returns the system call's result.
long sendSome(int fd, const char* data, std::size_t length);
long receiveSome(int fd, char* buffer, std::size_t size);
void closeSocket(int fd);
// The last error code of the calling thread and the system's text for a code.
int lastError();
std::string errorText(int code);

}  // namespace jex::detail

#endif
