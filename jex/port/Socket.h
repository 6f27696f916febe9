// Socket services over POSIX: IPv4 name resolution, TCP stream sockets,
// blocking and non-blocking connect, readiness waits, send, receive, close,
// and the last error code with its text. Sending never raises SIGPIPE.
#ifndef JEX_PORT_SOCKET_H
#define JEX_PORT_SOCKET_H

#include <cstddef>
#include <string>

#include <netinet/in.h>

namespace jex::detail::net {

constexpr int kInvalidSocket = -1;

// Resolves host to its first IPv4 address; false when it does not resolve.
bool resolveIPv4(const char* host, in_addr* address);
// A new TCP stream socket, or kInvalidSocket.
int openStreamSocket();
bool setNonBlocking(int fd, bool nonBlocking);
// Starts or makes a connection: 0 when connected, EINPROGRESS when a
// non-blocking connect is under way, another errno value on failure.
int connectTo(int fd, const sockaddr_in& address);
// Waits for readiness: 1 ready, 0 expired, -1 the wait failed. A negative
// time waits without limit.
int waitWritable(int fd, int milliseconds);
int waitReadable(int fd, int milliseconds);
// The pending error of a socket after a non-blocking connect (0 for none).
int pendingError(int fd);
// Sends or receives once; returns the system call's result.
long sendSome(int fd, const char* data, std::size_t length);
long receiveSome(int fd, char* buffer, std::size_t size);
void closeSocket(int fd);
// The last error code of the calling thread and the system's text for a code.
int lastError();
std::string errorText(int code);

}  // namespace jex::detail::net

#endif
