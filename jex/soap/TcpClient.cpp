#include "jex/soap/TcpClient.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <netinet/in.h>

#include "jex/port/Socket.h"
#include "jex/soap/HttpLimits.h"

namespace net = jex::detail::net;

TcpClient::TcpClient(const char* host, int port)
    : fSocket(net::kInvalidSocket), fAddress(std::make_unique<sockaddr_in>()) {
  std::memset(fAddress.get(), 0, sizeof(sockaddr_in));
  in_addr address{};
  if (!net::resolveIPv4(host, &address)) {
    formatError("failed to resolve host %s", host);
    return;
  }
  fAddress->sin_family = AF_INET;
  fAddress->sin_port = htons(static_cast<unsigned short>(port));
  fAddress->sin_addr = address;
  fSocket = net::openStreamSocket();
  if (fSocket == net::kInvalidSocket) formatError("can't open stream socket");
}

TcpClient::~TcpClient() { net::closeSocket(fSocket); }

void TcpClient::connect(int timeoutSeconds) {
  if (fSocket == net::kInvalidSocket) return;
  if (timeoutSeconds != 0 && !net::setNonBlocking(fSocket, true)) formatError("failed to set non-blocking");
  int result = net::connectTo(fSocket, *fAddress);
  if (result == EINPROGRESS && timeoutSeconds != 0) {
    int ready = net::waitWritable(fSocket, timeoutSeconds * 1000);
    if (ready == 0) {
      errno = ETIMEDOUT;
      formatError("waiting time of %ds for connect expired", timeoutSeconds);
    } else if (ready > 0) {
      int pending = net::pendingError(fSocket);
      if (pending != 0) {
        errno = pending;
        formatError("failed to connect");
      }
    }
  } else if (result != 0) {
    errno = result;
    formatError("failed to connect");
  }
  if (timeoutSeconds != 0 && !net::setNonBlocking(fSocket, false)) formatError("failed to reset to -blocking");
}

long TcpClient::send(const char* data, long length) {
  return net::sendSome(fSocket, data, length < 0 ? 0 : static_cast<std::size_t>(length));
}

bool TcpClient::sendAll(const char* data, std::size_t length) {
  while (length > 0) {
    long n = net::sendSome(fSocket, data, length);
    if (n <= 0) return false;
    data += n;
    length -= static_cast<std::size_t>(n);
  }
  return true;
}

int TcpClient::receive(char* buffer, int size, int seconds, int microseconds) {
  if (size <= 0) return 0;
  if (fBufferStart == fBufferEnd) {
    int limit = (seconds == 0 && microseconds == 0) ? -1 : seconds * 1000 + microseconds / 1000;
    int ready = net::waitReadable(fSocket, limit);
    if (ready < 0) {
      formatError("Select error: %s\n", net::errorText(net::lastError()).c_str());
      return 0;
    }
    if (ready == 0) {
      errno = ETIMEDOUT;
      formatError("waiting time of %ds for data expired", seconds);
      return 0;
    }
    long n = net::receiveSome(fSocket, fBuffer, sizeof fBuffer);
    if (n <= 0) return 0;
    fBufferStart = 0;
    fBufferEnd = static_cast<int>(n);
  }
  int n = fBufferEnd - fBufferStart;
  if (n > size) n = size;
  std::memcpy(buffer, fBuffer + fBufferStart, static_cast<std::size_t>(n));
  fBufferStart += n;
  return n;
}

int TcpClient::receive(char* buffer, int size) {
  return receive(buffer, size, jex::detail::kReadTimeoutSeconds, 0);
}

void TcpClient::formatError(const char* format, ...) {
  fOk = 0;
  int code = net::lastError();
  char text[512];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  std::string message = text;
  message += ": error = '";
  message += net::errorText(code);
  message += "'";
  if (message.size() > 511) message.resize(511);
  fLastError = message;
}
