// TcpClient: the connection under one HTTP exchange, plain or TLS.
//
// The constructor resolves the host: its IPv4 addresses first, then its
// IPv6 ones. connect tries them in that order until one connects, all
// within the call's connect limit (and the given seconds, when not 0).
// startTls then runs the TLS handshake over the connection. Every wait
// (connecting, sending, receiving) is bounded by the call's limits
// (JexCallLimits: connectMs, idleMs, totalMs); the socket is non-blocking
// throughout. receive reads ahead into the client's own buffer, so that
// reading a reply line byte by byte costs no system call per byte.
//
// The first recorded error clears the ok flag for good; formatError keeps
// the text of the last error (with the system's text for the last error
// code, cut to 511 characters), and failureNote() says what failed (phase,
// errno, one readable line). A reached limit is recorded as an error with
// phase Limit. The destructor closes the socket.
#ifndef JEX_SOAP_INTERNAL_TCPCLIENT_H
#define JEX_SOAP_INTERNAL_TCPCLIENT_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "jex/port/internal/Socket.h"
#include "jex/soap/internal/HttpReply.h"
#include "jex/soap/internal/Transport.h"

namespace jex::detail {
class TlsContext;
class TlsStream;
}  // namespace jex::detail

class TcpClient : public jex::detail::ByteSource {
 public:
  // With the default limits and no TLS context of its own.
  TcpClient(const char* host, int port);
  // Under a call's limits; its phase times are written into the context.
  TcpClient(const char* host, int port, jex::detail::CallContext& context);
  ~TcpClient() override;
  TcpClient(const TcpClient&) = delete;
  TcpClient& operator=(const TcpClient&) = delete;

  void connect(int timeoutSeconds);
  // The TLS handshake with the URL's host (a name or an address literal),
  // whose certificate must name it (unless the options skip the check).
  void startTls(jex::detail::TlsContext& context, const std::string& host);
  // Sends once; returns the bytes sent, or -1.
  long send(const char* data, long length);
  // Sends all bytes, continuing short sends; false on an error.
  bool sendAll(const char* data, std::size_t length);
  // Waits for data for at most the given time (both 0: no time of its own;
  // the call's limits still hold); 0 at the end of data or after an error.
  int receive(char* buffer, int size, int seconds, int microseconds);
  // Reads within the call's limits.
  int receive(char* buffer, int size) override;
  // The bytes read ahead and not yet taken (none after an error).
  int buffered(const char** data) override;
  void consume(int n) override;
  bool hasError() const override { return fOk == 0; }
  const jex::detail::FailureNote* failureNote() const override { return fOk == 0 ? &fNote : nullptr; }
  const char* lastErrorText() const { return fLastError.c_str(); }
  // The address connected to ("127.0.0.1:8080", "[::1]:8080"), or the
  // host and port before a connection (made when first asked for).
  const std::string& peerText() const;

  virtual void formatError(const char* format, ...);

  // Kept-alive use: the connection serves a later call under that call's
  // limits (its phase times then show no resolving or connecting).
  void rebind(jex::detail::CallContext& context);
  // Detaches from the call that used it last (a connection kept idle
  // outlives its call).
  void forgetContext();
  // Whether the connection is open, without an error and with no bytes
  // left over from the reply read last.
  bool reusable() const;
  // reusable(), and the server has neither closed the connection nor sent
  // anything since (checked without waiting).
  bool stillIdle();
  // Whether any byte of the reply has arrived since the request was sent.
  bool receivedAny() const { return fReceivedAny; }
  // The bytes of the request sent so far.
  std::uint64_t bytesSent() const { return fBytesSent; }

 private:
  void resolve(const char* host, int port);
  // Records a failure: the note, and the last error text (errno set to
  // sysError for the system's text).
  void fail(JexCallFailure::Phase phase, int sysError, const std::string& detail);
  // Waits for the socket (POLLIN or POLLOUT) within the call's limits
  // (idle: idleMs applies; extraMs: a limit of the caller, < 0 for none);
  // false when a limit was reached or the wait failed (recorded).
  bool waitFor(bool readable, bool idle, long long extraMs, const char* doing);
  // One read into the client's buffer; false at the end of data or after
  // an error (recorded).
  bool fill(long long extraMs);

  jex::detail::CallContext fOwnContext;
  jex::detail::CallContext* fContext;
  std::vector<jex::detail::Address> fAddresses;
  int fSocket = jex::detail::kInvalidSocket;
  std::unique_ptr<jex::detail::TlsStream> fTls;
  int fOk = 1;
  std::string fLastError;
  jex::detail::FailureNote fNote;
  std::string fHost;
  int fPort = 0;
  // peerText(), made when first needed; fPeerAddress is the address
  // connected to (null before a connection).
  mutable std::string fPeer;
  const jex::detail::Address* fPeerAddress = nullptr;
  bool fReceivedAny = false;
  bool fWaitedFirst = false;
  std::uint64_t fBytesSent = 0;
  char fBuffer[16384];
  int fBufferStart = 0;
  int fBufferEnd = 0;
};

#endif
