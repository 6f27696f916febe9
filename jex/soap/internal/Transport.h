// What the HTTP exchange knows about a call beyond its bytes (library
// internals, in namespace jex::detail).
//
// - FailureNote: why an exchange failed (phase, errno, HTTP status, one
//   readable line, and the body of an HTTP error reply). The transport
//   raises its usual exceptions (HTTP_SOAPServerErrorException,
//   HTTP_ParsingException) as Noted<...> subclasses carrying a note, so a
//   caller that looks for nothing more sees exactly the usual exceptions.
// - CallContext: the limits, the TLS configuration and the phase times of
//   one call, handed from the proxy's call pipeline to HttpClient and
//   TcpClient.
#ifndef JEX_SOAP_INTERNAL_TRANSPORT_H
#define JEX_SOAP_INTERNAL_TRANSPORT_H

#include <chrono>
#include <memory>
#include <string>

#include "jex/soap/JexCallTypes.h"
#include "jex/soap/SoapExceptions.h"

namespace jex::detail {

using SteadyClock = std::chrono::steady_clock;
using SteadyTime = SteadyClock::time_point;

struct FailureNote {
  JexCallFailure::Phase phase = JexCallFailure::None;
  int sysError = 0;
  int httpStatus = 0;
  std::string detail;
  std::string body;  // an HTTP error reply's body (as much as was kept)
};

// The note part of a noted exception (found with dynamic_cast from the
// exception's own base).
class NotedFailure {
 public:
  explicit NotedFailure(FailureNote note) : fNote(std::move(note)) {}
  virtual ~NotedFailure() = default;
  const FailureNote& note() const { return fNote; }

 private:
  FailureNote fNote;
};

template <class Base>
class Noted : public Base, public NotedFailure {
 public:
  template <class... Args>
  Noted(FailureNote note, Args&&... args) : Base(std::forward<Args>(args)...), NotedFailure(std::move(note)) {}
};

[[noreturn]] inline void throwServerError(int code, const char* message, FailureNote note) {
  throw Noted<HTTP_SOAPServerErrorException>(std::move(note), code, DOMString(message));
}
[[noreturn]] inline void throwParsingError(const char* message, FailureNote note) {
  throw Noted<HTTP_ParsingException>(std::move(note), DOMString(message));
}

// The moments a call reached (a default time point for one not reached):
// its start, the request written (the exchange starts: totalMs counts from
// here), the host resolved, connected, the TLS handshake done, the request
// sent, the first and the last reply byte, the reply parsed and decoded.
struct CallTimes {
  SteadyTime start, requestReady, resolved, connected, tlsDone, sent, firstByte, lastByte, parsed, decoded;
};

class TlsContext;
class ConnectionPool;

constexpr long long kNoTimeLimit = 0x7FFFFFFFFFFFFFFFLL;

struct CallContext {
  CallContext();
  ~CallContext();

  JexCallLimits limits;
  JexTlsOptions tlsOptions;
  // The TLS configuration made from tlsOptions, kept across calls by the
  // proxy (null until the first https call needs it).
  std::shared_ptr<TlsContext>* tlsCache = nullptr;
  CallTimes times;
  // The proxy's kept-alive connections; null: one connection per call.
  ConnectionPool* pool = nullptr;
  // The operation only reads: a request that failed on a kept-alive
  // connection before any reply byte arrived may be sent again.
  bool readsOnly = false;
  // Set by the exchange: the request went out first on a kept-alive
  // connection; it was sent again on a fresh one.
  bool reused = false;
  bool retried = false;
  // The TLS handshake of the call's fresh connection resumed a session.
  bool tlsResumed = false;

  // The TLS configuration for this call (made on first use).
  TlsContext& tls();
  std::shared_ptr<TlsContext> tlsShared();
  // Milliseconds left of totalMs (kNoTimeLimit without that limit); 0 or
  // less once it has passed.
  long long totalLeftMs() const;
  // The same at a moment the caller read already.
  long long totalLeftMs(SteadyTime now) const;

 private:
  std::shared_ptr<TlsContext> fOwnTls;
};

// Milliseconds between two moments (0 when either was not reached or the
// second lies before the first).
double millisBetween(SteadyTime from, SteadyTime to);

}  // namespace jex::detail

#endif
