// Internal: TLS for https:// brokers, over OpenSSL (kept out of every
// installed header).
//
// TlsContext is the client configuration of one JexTlsOptions: TLS 1.2 or
// later, the peer's certificate chain verified against the system's trusted
// certificates (or caFile/caPath), and the host name checked. One context
// serves every connection of a proxy; connections on several threads may
// use one context at once. It also keeps the last session a server gave
// each host and port, so that the next connection resumes it (a shorter
// handshake).
//
// TlsStream is one TLS connection over a connected non-blocking socket. Its
// operations never block: each answers what it needs before it can go on
// (WantRead, WantWrite), and the caller waits for the socket with its own
// limits.
#ifndef JEX_SOAP_INTERNAL_TLS_H
#define JEX_SOAP_INTERNAL_TLS_H

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "jex/soap/JexCallTypes.h"

struct ssl_ctx_st;
struct ssl_st;
struct ssl_session_st;

namespace jex::detail {

class TlsContext {
 public:
  // Raises std::runtime_error with a readable reason when the trusted
  // certificates cannot be loaded.
  explicit TlsContext(const JexTlsOptions& options);
  ~TlsContext();
  TlsContext(const TlsContext&) = delete;
  TlsContext& operator=(const TlsContext&) = delete;

  const JexTlsOptions& options() const { return fOptions; }
  ssl_ctx_st* native() const { return fContext; }

  // The session kept for a peer (a new reference the caller frees), or null.
  ssl_session_st* sessionFor(const std::string& peer);
  void keepSession(const std::string& peer, ssl_session_st* session);

 private:
  JexTlsOptions fOptions;
  ssl_ctx_st* fContext = nullptr;
  std::mutex fMutex;
  std::map<std::string, ssl_session_st*> fSessions;
};

class TlsStream {
 public:
  enum Status { Done, WantRead, WantWrite, Closed, Failed };

  // host: the URL's host (a name, or an address literal without brackets);
  // peer: the address connected to ("127.0.0.1:8443"). Both together name
  // the session kept.
  TlsStream(TlsContext& context, int fd, const std::string& host, const std::string& peer);
  ~TlsStream();
  TlsStream(const TlsStream&) = delete;
  TlsStream& operator=(const TlsStream&) = delete;

  Status handshake();
  // *n gets the bytes read or written when the status is Done.
  Status read(char* buffer, int size, int* n);
  Status write(const char* data, int size, int* n);
  // Why the last operation failed: the certificate check's reason when the
  // peer's certificate was refused, else OpenSSL's error text; errno for a
  // system call's failure (0 otherwise).
  const std::string& failureText() const { return fFailure; }
  int failureErrno() const { return fErrno; }
  bool certificateRefused() const { return fCertificateRefused; }
  // Whether the handshake resumed a session kept from an earlier connection.
  bool resumed() const;

 private:
  Status classify(int result);

  TlsContext& fContext;
  ssl_st* fSsl = nullptr;
  std::string fPeer;  // the kept session's key
  std::string fFailure;
  int fErrno = 0;
  bool fCertificateRefused = false;
};

}  // namespace jex::detail

#endif
