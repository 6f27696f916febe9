// What a BrokerProxy tells about its calls and how a caller tunes them:
//
// - JexCallFailure: how the last operation of a proxy went wrong (or that it
//   did not: phase None). The result codes stay what they are; this says
//   why a call gave JexResult::errUnknown.
// - JexTraceEvent: one finished operation, handed to the proxy's trace hook:
//   the request and reply texts (secrets masked), the result, the failure
//   and the time each phase took.
// - JexCallLimits: the time and size limits of one call.
// - JexTlsOptions: how an https:// broker's certificate is checked.
//
// These are plain values; none of them holds a pointer into a call.
#ifndef JEX_SOAP_JEXCALLTYPES_H
#define JEX_SOAP_JEXCALLTYPES_H

#include <cstdint>
#include <string>

#include "jex/JexExport.h"

class JexResult;

// How the last operation of a proxy went (see above).
struct JEX_API JexCallFailure {
  // Where the call stopped, in the order a call runs through them.
  enum Phase {
    None,        // the call went through (the broker's result, whatever it is)
    Url,         // the broker URL was refused (MalformedURLException)
    Resolve,     // the host name did not resolve
    Connect,     // no connection (refused, unreachable, timed out)
    Tls,         // the TLS handshake or the certificate check failed
    Send,        // the request could not be written or sent
    Receive,     // reading the reply failed (reset, closed before a status line)
    HttpStatus,  // the reply's HTTP status was 300 or above
    Framing,     // the reply's framing was broken (malformed, or cut short)
    Parse,       // the reply body was not a well-formed XML envelope
    Fault,       // the reply was a SOAP fault
    Decode,      // the envelope lacked what the operation reads (no result)
    Limit        // a time or size limit of JexCallLimits was reached
  };

  // Where the call stopped (None: it went through).
  Phase phase = None;
  int sysError = 0;         // the system's error number, 0 when none
  int httpStatus = 0;       // the reply's HTTP status, 0 when none was read
  std::string faultCode;    // from an s:Fault, empty otherwise
  std::string faultString;  // from an s:Fault, empty otherwise
  std::string detail;       // one readable line, empty for phase None
  long elapsedMs = 0;       // the whole operation
  /// The request went out first over a kept-alive connection (a proxy with
  /// BrokerProxy::setConnectionReuse(true)), not over a fresh one.
  bool connectionReused = false;
  /// The kept-alive connection failed before any reply byte arrived and the
  /// request was sent once more over a fresh connection (only when none of
  /// it had been written, or when the operation only reads).
  bool retried = false;
  /// The TLS handshake of the call's fresh connection resumed the session
  /// of an earlier connection to the same broker (a shorter handshake).
  bool tlsResumed = false;

  // Whether the call failed on the library's side (phase is not None).
  bool failed() const { return phase != None; }
  // "None", "Url", "Resolve", ... (the enumerator's name).
  static const char* phaseName(Phase phase);
};

// Time limits in milliseconds (0 or less: no limit) and a size limit in
// bytes (0: no limit). Reaching one ends the call with errUnknown and phase
// Limit; nothing more is read.
struct JEX_API JexCallLimits {
  long connectMs = 30000;  // resolving aside, connecting (all addresses of the host together)
  long idleMs = 300000;    // each wait for the next reply bytes
  long totalMs = 900000;   // the whole call, from connecting to the reply's last byte
  std::uint64_t maxReplyBytes = std::uint64_t(1) << 30;  // the reply body (1 GiB)
};

// The check of an https:// broker: the certificate chain is verified
// against the system's trusted certificates, or those of caFile (a PEM
// file) and caPath (a folder of hashed PEM files) when either is given, and
// the URL's host must be named by the certificate. TLS 1.2 or later.
// verifyPeer false skips both checks (the traffic is still encrypted, but
// anyone in the middle can read it): for tests only.
struct JEX_API JexTlsOptions {
  // The CA certificates to trust instead of the system's (a PEM file, a
  // folder of hashed PEM files), and whether the certificate is checked at all.
  //@{
  std::string caFile;
  std::string caPath;
  bool verifyPeer = true;
  //@}
};

// The milliseconds each phase of a call took (0 for a phase not reached).
struct JEX_API JexPhaseTimes {
  double encodeMs = 0;     // writing the request envelope
  double resolveMs = 0;    // name resolution
  double connectMs = 0;    // TCP connect
  double tlsMs = 0;        // TLS handshake (https only)
  double sendMs = 0;       // sending the request
  double firstByteMs = 0;  // from the request sent to the first reply byte
  double readMs = 0;       // from the first reply byte to the last
  double parseMs = 0;      // parsing the reply envelope
  double decodeMs = 0;     // the fault check, the out-values and the result
};

// One finished operation, as the trace hook sees it. The texts are UTF-8:
// the request envelope as sent and the reply body as received (also the
// body of an HTTP error reply), each empty when the call did not get that
// far. Passwords (the password members of Connect, ChangePassword, AddUser
// and SetUserInfo, and the password of Kelo credentials) are replaced by
// "***" in both texts.
struct JEX_API JexTraceEvent {
  std::string operation;  // "Heartbeat", "Connect", ...
  // The request envelope as sent and the reply body as received (UTF-8,
  // passwords masked).
  //@{
  std::string request;
  std::string reply;
  //@}
  // The result the operation returns; null when it raised
  // MalformedURLException instead.
  const JexResult* result = nullptr;
  // How the call went, and the time of each phase.
  //@{
  JexCallFailure failure;
  JexPhaseTimes times;
  //@}
  /// The list documents of the reply read in one pass straight into their
  /// entries (the form the broker writes), and those read through the
  /// parser (any other form, or a class the pass does not read).
  //@{
  int listsStreamed = 0;
  int listsParsed = 0;
  //@}
};

#endif
