/*
 * Carries HTTP exchanges over a TCP socket, plain or under TLS. The constructor resolves the host,
 * connect tries the addresses in turn, startTls can wrap the connected socket, and sendAll and
 * receive then move the bytes. The socket is non-blocking, so an operation that cannot go on yet
 * hands over to waitFor, which applies the nearest time limit. Recorded failures go through fail,
 * which keeps the first one and clears fOk; sending and receiving then do nothing. Limits and time
 * stamps live in the CallContext, which rebind exchanges when the connection serves another call.
 */
#include "jex/soap/internal/TcpClient.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>

#include "jex/soap/internal/Tls.h"

namespace net = jex::detail;
using jex::detail::SteadyClock;
using Phase = JexCallFailure::Phase;

namespace {

// A negative wait means no limit and becomes -1. A wait too long for an int is cut: 3000000000 ms
// becomes 2147483647 instead of wrapping to a negative, endless one.
int pollMs(long long ms) {
  if (ms < 0) return -1;
  return ms > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(ms);
}

}  // namespace

TcpClient::TcpClient(const char* host, int port) : fContext(&fOwnContext) {
  // Both stamps are set before resolving, so the time spent on name resolution counts against
  // totalMs.
  fContext->times.start = fContext->times.requestReady = SteadyClock::now();
  resolve(host, port);
}

TcpClient::TcpClient(const char* host, int port, jex::detail::CallContext& context) : fContext(&context) {
  // A requestReady the caller has already set is kept, because totalLeftMs counts the total limit
  // from it.
  if (fContext->times.requestReady == SteadyClock::time_point()) fContext->times.requestReady = SteadyClock::now();
  resolve(host, port);
}

TcpClient::~TcpClient() {
  // The TLS stream goes first, while the descriptor it was given is still open. SSL_set_fd leaves
  // closing that descriptor to its owner, which is this class.
  fTls.reset();
  net::closeSocket(fSocket);
}

void TcpClient::resolve(const char* host, int port) {
  fHost = host ? host : "";
  fPort = port;
  int sysError = 0;
  const int code = net::resolve(fHost.c_str(), port, &fAddresses, &sysError);
  // Stamped before the result is looked at, so a failed resolution has its time recorded too.
  fContext->times.resolved = SteadyClock::now();
  if (code != 0) {
    std::string why = net::resolveErrorText(code);
    if (sysError != 0) why += ": " + net::errorText(sysError);
    fail(JexCallFailure::Resolve, sysError, "resolve " + fHost + ": " + why);
  }
}

// The text is made on first use and cached. Before a connection it is host and port, with brackets
// where the host has a colon: "::1" and 8080 give "[::1]:8080". Afterwards it is the address
// reached.
const std::string& TcpClient::peerText() const {
  if (fPeer.empty()) {
    if (fPeerAddress != nullptr)
      fPeer = net::addressText(*fPeerAddress);
    else
      fPeer = (fHost.find(':') != std::string::npos ? "[" + fHost + "]" : fHost) + ":" + std::to_string(fPort);
  }
  return fPeer;
}

void TcpClient::fail(Phase phase, int sysError, const std::string& detail) {
  if (fOk == 0) return;  // the first failure is the one that counts
  fNote.phase = phase;
  fNote.sysError = sysError;
  fNote.detail = detail;
  // formatError takes its error text from the last error code, so the code must be in place before
  // the call.
  errno = sysError;
  // The detail is passed as an argument, not as the format, so a percent sign in it stays plain
  // text.
  formatError("%s", detail.c_str());
}

void TcpClient::connect(int timeoutSeconds) {
  if (fOk == 0 || fAddresses.empty()) return;
  const long connectMs = fContext->limits.connectMs;
  // The smaller positive limit wins, and -1 stands for none. With connectMs 5000 and
  // timeoutSeconds 3 the budget is 3000; with connectMs 2000 it stays 2000.
  long long budget = connectMs > 0 ? connectMs : -1;
  if (timeoutSeconds > 0 && (budget < 0 || timeoutSeconds * 1000LL < budget)) budget = timeoutSeconds * 1000LL;
  // The connect limit counts from the first attempt; the clock is read only
  // when an attempt has to wait.
  SteadyClock::time_point start;
  std::string failures;
  int lastErrno = 0;
  // An address that fails adds its reason to failures and the next one is tried. Only an expired
  // limit ends the loop early, since the addresses share that time.
  for (const net::Address& address : fAddresses) {
    int fd = net::openNonBlockingStreamSocket(address.family());
    if (fd == net::kInvalidSocket) {
      lastErrno = net::lastError();
      failures += (failures.empty() ? "" : "; ") + net::addressText(address) +
                  ": can't open stream socket: " + net::errorText(lastErrno);
      continue;
    }
    int result = net::connectTo(fd, address);
    if (result == EINPROGRESS) {
      // The nearer of the connect limit (for all addresses together) and
      // the call's total limit.
      const SteadyClock::time_point now = SteadyClock::now();
      if (start == SteadyClock::time_point()) start = now;
      const long long total = fContext->totalLeftMs(now);
      // An overdrawn total becomes 0, a wait that ends at once; left negative it would be taken
      // for no limit.
      long long wait = total == jex::detail::kNoTimeLimit ? -1 : (total < 0 ? 0 : total);
      bool byTotal = wait >= 0;
      if (budget >= 0) {
        long long left = budget - std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count();
        if (left < 0) left = 0;
        // With 800 ms of the total left and 2500 of a 3000 ms budget used, left is 500, so the
        // wait is 500 and the failure text names connectMs.
        if (wait < 0 || left < wait) {
          wait = left;
          byTotal = false;
        }
      }
      int connectError = 0;
      const int ready = net::waitConnected(fd, pollMs(wait), &connectError);
      if (ready == 0) {
        net::closeSocket(fd);
        fail(JexCallFailure::Limit, ETIMEDOUT,
             "connect to " + net::addressText(address) + ": no connection within " +
                 (byTotal ? "totalMs " + std::to_string(fContext->limits.totalMs)
                          : "connectMs " + std::to_string(budget)));
        return;
      }
      // The error code has to be taken here, before closeSocket below can change the last error.
      result = ready == 1 ? 0 : (ready == -1 ? net::lastError() : connectError);
    }
    if (result == 0) {
      fSocket = fd;
      // This points into fAddresses, which must therefore stay unchanged as long as peerText may
      // use it. Clearing fPeer makes peerText replace the host name with the address.
      fPeerAddress = &address;
      fPeer.clear();
      fContext->times.connected = SteadyClock::now();
      return;
    }
    net::closeSocket(fd);
    lastErrno = result;
    failures += (failures.empty() ? "" : "; ") + net::addressText(address) + ": " + net::errorText(result);
  }
  // Reached only when no address worked: the text lists the reason for each, while the code is
  // that of the last one.
  fail(JexCallFailure::Connect, lastErrno, "connect to " + failures);
}

// Needs a connected socket and does nothing without one. Exceptions from setting up the stream end
// here as a recorded Tls failure, so callers check the error state.
void TcpClient::startTls(jex::detail::TlsContext& context, const std::string& host) {
  if (fOk == 0 || fSocket == net::kInvalidSocket) return;
  try {
    fTls = std::make_unique<jex::detail::TlsStream>(context, fSocket, host, peerText());
  } catch (const std::exception& e) {
    fail(JexCallFailure::Tls, 0, "TLS with " + peerText() + ": " + e.what());
    return;
  }
  for (;;) {
    const auto status = fTls->handshake();
    if (status == jex::detail::TlsStream::Done) break;
    if (status == jex::detail::TlsStream::WantRead || status == jex::detail::TlsStream::WantWrite) {
      // The wait follows the direction TLS asks for, not the step being done. On false waitFor has
      // already recorded the failure.
      if (!waitFor(status == jex::detail::TlsStream::WantRead, true, -1, "TLS handshake with")) return;
      continue;
    }
    const std::string why =
        status == jex::detail::TlsStream::Closed ? "the server closed the connection" : fTls->failureText();
    fail(JexCallFailure::Tls, fTls->failureErrno(), "TLS handshake with " + peerText() + ": " + why);
    return;
  }
  fContext->times.tlsDone = SteadyClock::now();
  fContext->tlsResumed = fTls->resumed();
}

// Returns true once the socket is ready, and otherwise records the failure itself, so callers just
// return. A negative extraMs sets no extra limit, and doing opens the error text.
bool TcpClient::waitFor(bool readable, bool idle, long long extraMs, const char* doing) {
  // The texts of a failure are made only when it happens.
  auto totalText = [&] {
    return "call not finished within totalMs " + std::to_string(fContext->limits.totalMs) + " (" + doing + " " +
           peerText() + ")";
  };
  const long long total = fContext->totalLeftMs();
  // A call past its deadline fails here without polling, even if the socket happens to be ready.
  if (total <= 0) {
    fail(JexCallFailure::Limit, ETIMEDOUT, totalText());
    return false;
  }
  // The nearest of the limits that hold for this wait.
  enum Which { kNone, kIdle, kTotal, kExtra } which = kNone;
  long long wait = -1;
  // Keeps the shortest limit and which one it was, for the error text. With idleMs 30000, 12000 ms
  // of the total left and extraMs -1, wait goes from 30000 to 12000 and which ends as kTotal. On a
  // tie the limit considered first stays.
  auto consider = [&](long long ms, Which w) {
    if (ms >= 0 && (wait < 0 || ms < wait)) {
      wait = ms;
      which = w;
    }
  };
  if (idle && fContext->limits.idleMs > 0) consider(fContext->limits.idleMs, kIdle);
  if (total != jex::detail::kNoTimeLimit) consider(total, kTotal);
  consider(extraMs, kExtra);

  const int ready = readable ? net::waitReadable(fSocket, pollMs(wait)) : net::waitWritable(fSocket, pollMs(wait));
  if (ready > 0) return true;
  if (ready < 0) {
    const int code = net::lastError();
    fail(readable ? JexCallFailure::Receive : JexCallFailure::Send, code,
         std::string(doing) + " " + peerText() + ": waiting failed: " + net::errorText(code));
  } else if (which == kTotal) {
    fail(JexCallFailure::Limit, ETIMEDOUT, totalText());
  } else if (which == kIdle) {
    fail(JexCallFailure::Limit, ETIMEDOUT,
         std::string(doing) + " " + peerText() + ": nothing for idleMs " + std::to_string(fContext->limits.idleMs));
  } else {
    fail(JexCallFailure::Limit, ETIMEDOUT,
         std::string(doing) + " " + peerText() + ": nothing within " + std::to_string(extraMs) + " ms");
  }
  return false;
}

// Returns after one successful write, which may have taken fewer bytes than asked; sendAll loops
// over the rest. The result is -1 on a failure or without a socket.
long TcpClient::send(const char* data, long length) {
  if (fOk == 0 || fSocket == net::kInvalidSocket || length < 0) return -1;
  for (;;) {
    if (fTls) {
      int n = 0;
      // SSL_write takes an int, so a single write is held to 1073741824 bytes.
      const auto status = fTls->write(data, static_cast<int>(length > (1 << 30) ? (1 << 30) : length), &n);
      if (status == jex::detail::TlsStream::Done) return n;
      if (status == jex::detail::TlsStream::WantRead || status == jex::detail::TlsStream::WantWrite) {
        if (!waitFor(status == jex::detail::TlsStream::WantRead, true, -1, "send to")) return -1;
        // OpenSSL wants an interrupted write repeated with the same data, which going round the
        // loop does.
        continue;
      }
      fail(JexCallFailure::Send, fTls->failureErrno(),
           "send to " + peerText() + ": " +
               (status == jex::detail::TlsStream::Closed ? std::string("the server closed the connection")
                                                         : fTls->failureText()));
      return -1;
    }
    const long n = net::sendSome(fSocket, data, static_cast<std::size_t>(length));
    if (n >= 0) return n;
    const int code = net::lastError();
    if (code == EAGAIN || code == EWOULDBLOCK) {
      if (!waitFor(false, true, -1, "send to")) return -1;
      continue;
    }
    fail(JexCallFailure::Send, code, "send to " + peerText() + ": " + net::errorText(code));
    return -1;
  }
}

bool TcpClient::sendAll(const char* data, std::size_t length) {
  while (length > 0) {
    const long chunk = length > (1u << 30) ? (1L << 30) : static_cast<long>(length);
    long n = send(data, chunk);
    if (n <= 0) {
      // A send that takes nothing is made a failure, since repeating it could loop forever.
      if (n == 0) fail(JexCallFailure::Send, 0, "send to " + peerText() + ": nothing was taken");
      return false;
    }
    data += n;
    length -= static_cast<std::size_t>(n);
    fBytesSent += static_cast<std::uint64_t>(n);
  }
  // Stamped only when all bytes were taken; fBytesSent also keeps the part that went out before a
  // failure.
  fContext->times.sent = SteadyClock::now();
  return true;
}

// Overwrites the buffer, so it may be called only when everything in it has been consumed. False
// means either the end of the data or a failure, and only a failure clears fOk.
bool TcpClient::fill(long long extraMs) {
  for (;;) {
    long n;
    if (fTls) {
      int got = 0;
      const auto status = fTls->read(fBuffer, static_cast<int>(sizeof fBuffer), &got);
      if (status == jex::detail::TlsStream::Done) {
        n = got;
      } else if (status == jex::detail::TlsStream::Closed) {
        return false;
      } else if (status == jex::detail::TlsStream::WantRead || status == jex::detail::TlsStream::WantWrite) {
        if (!waitFor(status == jex::detail::TlsStream::WantRead, true, extraMs, "receive from")) return false;
        continue;
      } else {
        fail(JexCallFailure::Receive, fTls->failureErrno(), "receive from " + peerText() + ": " + fTls->failureText());
        return false;
      }
    } else {
      // The reply's first bytes are rarely there the moment the request
      // is out: waiting first saves a read that would find nothing.
      if (!fReceivedAny && !fWaitedFirst) {
        fWaitedFirst = true;
        if (!waitFor(true, true, extraMs, "receive from")) return false;
      }
      n = net::receiveSome(fSocket, fBuffer, sizeof fBuffer);
      if (n < 0) {
        const int code = net::lastError();
        if (code == EAGAIN || code == EWOULDBLOCK) {
          if (!waitFor(true, true, extraMs, "receive from")) return false;
          continue;
        }
        fail(JexCallFailure::Receive, code, "receive from " + peerText() + ": " + net::errorText(code));
        return false;
      }
      if (n == 0) return false;
    }
    // Stamped once for each exchange; rebind clears the flag for the next one.
    if (!fReceivedAny) {
      fReceivedAny = true;
      fContext->times.firstByte = SteadyClock::now();
    }
    fBufferStart = 0;
    fBufferEnd = static_cast<int>(n);
    return true;
  }
}

// Refills only when the buffer is empty, so it can return fewer bytes than asked while more are on
// the way. It returns 0 at the end of the data and on failure.
int TcpClient::receive(char* buffer, int size, int seconds, int microseconds) {
  if (size <= 0 || fOk == 0 || fSocket == net::kInvalidSocket) return 0;
  if (fBufferStart == fBufferEnd) {
    // The two parts are joined into milliseconds: 1 second and 500000 microseconds give 1500.
    const long long extraMs =
        (seconds == 0 && microseconds == 0) ? -1 : static_cast<long long>(seconds) * 1000 + microseconds / 1000;
    if (!fill(extraMs)) return 0;
  }
  int n = fBufferEnd - fBufferStart;
  if (n > size) n = size;
  std::memcpy(buffer, fBuffer + fBufferStart, static_cast<std::size_t>(n));
  fBufferStart += n;
  return n;
}

int TcpClient::receive(char* buffer, int size) { return receive(buffer, size, 0, 0); }

// Lends the unread bytes without copying. The pointer holds until the next fill overwrites the
// buffer, and consume marks what was used.
int TcpClient::buffered(const char** data) {
  *data = fBuffer + fBufferStart;
  return fOk == 0 || fSocket == net::kInvalidSocket ? 0 : fBufferEnd - fBufferStart;
}

// The count is not checked: n must not exceed what buffered returned, or fBufferStart passes
// fBufferEnd.
void TcpClient::consume(int n) { fBufferStart += n; }

void TcpClient::rebind(jex::detail::CallContext& context) {
  fContext = &context;
  fReceivedAny = false;
  fWaitedFirst = false;
  fBytesSent = 0;
  const auto now = SteadyClock::now();
  if (fContext->times.requestReady == SteadyClock::time_point()) fContext->times.requestReady = now;
  // Nothing is resolved or connected for a reused connection, so both stamps get the same instant
  // and connecting measures as zero.
  fContext->times.resolved = fContext->times.connected = now;
}

bool TcpClient::reusable() const {
  // Unread bytes rule out reuse, because the next exchange would take them for the start of its
  // own reply.
  return fOk != 0 && fSocket != net::kInvalidSocket && fBufferStart == fBufferEnd;
}

bool TcpClient::stillIdle() {
  if (!reusable()) return false;
  if (!net::readableNow(fSocket)) return true;
  if (!fTls) return false;  // closed by the server, or bytes nobody asked for
  // Over TLS the bytes may be a record that carries no data (a session
  // ticket sent late): read it; the connection stays idle if nothing came.
  int got = 0;
  // The read may overwrite fBuffer because reusable has found it empty. The positions stay as they
  // are, so data that does arrive is dropped and the connection is reported as not idle.
  const auto status = fTls->read(fBuffer, static_cast<int>(sizeof fBuffer), &got);
  return status == jex::detail::TlsStream::WantRead;
}

// Leaves no pointer to a call's context in a connection that may outlive that call.
void TcpClient::forgetContext() { fContext = &fOwnContext; }

void TcpClient::formatError(const char* format, ...) {
  fOk = 0;
  // Read before the formatting below, which may itself change the last error.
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
