#include "jex/soap/internal/Tls.h"

#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <cerrno>
#include <stdexcept>

namespace jex::detail {
namespace {

// OpenSSL's queued error texts, oldest first, "; "-separated (and the queue
// emptied).
std::string openSslErrors() {
  std::string text;
  for (unsigned long e = ERR_get_error(); e != 0; e = ERR_get_error()) {
    char buffer[256];
    ERR_error_string_n(e, buffer, sizeof buffer);
    if (!text.empty()) text += "; ";
    text += buffer;
  }
  return text;
}

bool isAddressLiteral(const std::string& host) {
  unsigned char buffer[sizeof(in6_addr)];
  return inet_pton(AF_INET, host.c_str(), buffer) == 1 || inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

}  // namespace

TlsContext::TlsContext(const JexTlsOptions& options) : fOptions(options) {
  ERR_clear_error();
  fContext = SSL_CTX_new(TLS_client_method());
  if (fContext == nullptr) throw std::runtime_error("no TLS context: " + openSslErrors());
  SSL_CTX_set_min_proto_version(fContext, TLS1_2_VERSION);
  // A peer that closes without a close_notify ends the data like a plain
  // close does: the reply's own framing (length, chunks) tells whether it
  // arrived whole.
  SSL_CTX_set_options(fContext, SSL_OP_IGNORE_UNEXPECTED_EOF | SSL_OP_NO_RENEGOTIATION);
  SSL_CTX_set_session_cache_mode(fContext, SSL_SESS_CACHE_CLIENT | SSL_SESS_CACHE_NO_INTERNAL_STORE);
  if (options.verifyPeer) {
    SSL_CTX_set_verify(fContext, SSL_VERIFY_PEER, nullptr);
    bool loaded;
    if (!options.caFile.empty() || !options.caPath.empty())
      loaded = SSL_CTX_load_verify_locations(fContext, options.caFile.empty() ? nullptr : options.caFile.c_str(),
                                             options.caPath.empty() ? nullptr : options.caPath.c_str()) == 1;
    else
      loaded = SSL_CTX_set_default_verify_paths(fContext) == 1;
    if (!loaded) {
      const std::string why = openSslErrors();
      SSL_CTX_free(fContext);
      fContext = nullptr;
      std::string where = options.caFile.empty() ? "" : "caFile " + options.caFile;
      if (!options.caPath.empty()) where += (where.empty() ? "" : ", ") + std::string("caPath ") + options.caPath;
      if (where.empty()) where = "the system's trusted certificates";
      throw std::runtime_error("cannot load " + where + (why.empty() ? "" : ": " + why));
    }
  } else {
    SSL_CTX_set_verify(fContext, SSL_VERIFY_NONE, nullptr);
  }
}

TlsContext::~TlsContext() {
  for (auto& kept : fSessions) SSL_SESSION_free(kept.second);
  SSL_CTX_free(fContext);
}

ssl_session_st* TlsContext::sessionFor(const std::string& peer) {
  std::lock_guard<std::mutex> lock(fMutex);
  auto it = fSessions.find(peer);
  if (it == fSessions.end()) return nullptr;
  SSL_SESSION_up_ref(it->second);
  return it->second;
}

void TlsContext::keepSession(const std::string& peer, ssl_session_st* session) {
  std::lock_guard<std::mutex> lock(fMutex);
  auto it = fSessions.find(peer);
  if (it != fSessions.end()) {
    SSL_SESSION_free(it->second);
    it->second = session;
  } else {
    fSessions.emplace(peer, session);
  }
}

// A session is kept under the host name checked and the address: one
// established with another name (another certificate) is never resumed.
TlsStream::TlsStream(TlsContext& context, int fd, const std::string& host, const std::string& peer)
    : fContext(context), fPeer(host + " " + peer) {
  ERR_clear_error();
  fSsl = SSL_new(context.native());
  if (fSsl == nullptr) throw std::runtime_error("no TLS connection: " + openSslErrors());
  SSL_set_fd(fSsl, fd);
  if (isAddressLiteral(host)) {
    if (context.options().verifyPeer) X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(fSsl), host.c_str());
  } else {
    SSL_set_tlsext_host_name(fSsl, host.c_str());
    if (context.options().verifyPeer) SSL_set1_host(fSsl, host.c_str());
  }
  if (ssl_session_st* session = context.sessionFor(fPeer)) {
    SSL_set_session(fSsl, session);
    SSL_SESSION_free(session);
  }
}

TlsStream::~TlsStream() {
  // The session the server gave (TLS 1.3 hands it over after the
  // handshake, so it is taken at the end) serves the next connection.
  if (SSL_is_init_finished(fSsl) && fFailure.empty()) {
    // Ended without a TLS failure: marked as shut down (quietly, no alert
    // sent), so that freeing the connection keeps its session resumable.
    SSL_set_quiet_shutdown(fSsl, 1);
    SSL_shutdown(fSsl);
    SSL_SESSION* session = SSL_get1_session(fSsl);
    if (session != nullptr && SSL_SESSION_is_resumable(session))
      fContext.keepSession(fPeer, session);
    else if (session != nullptr)
      SSL_SESSION_free(session);
  }
  SSL_free(fSsl);
}

bool TlsStream::resumed() const { return SSL_session_reused(fSsl) == 1; }

TlsStream::Status TlsStream::classify(int result) {
  const int error = SSL_get_error(fSsl, result);
  switch (error) {
    case SSL_ERROR_WANT_READ:
      return WantRead;
    case SSL_ERROR_WANT_WRITE:
      return WantWrite;
    case SSL_ERROR_ZERO_RETURN:
      return Closed;
    default:
      break;
  }
  fErrno = error == SSL_ERROR_SYSCALL ? errno : 0;
  const long verify = SSL_get_verify_result(fSsl);
  if (verify != X509_V_OK) {
    fCertificateRefused = true;
    fFailure = std::string("certificate verify failed: ") + X509_verify_cert_error_string(verify);
    ERR_clear_error();
    return Failed;
  }
  fFailure = openSslErrors();
  if (fFailure.empty()) {
    if (error == SSL_ERROR_SYSCALL && fErrno == 0) return Closed;  // the peer closed in the middle
    fFailure = error == SSL_ERROR_SYSCALL ? "system error" : "TLS error " + std::to_string(error);
  }
  return Failed;
}

TlsStream::Status TlsStream::handshake() {
  ERR_clear_error();
  const int r = SSL_connect(fSsl);
  return r == 1 ? Done : classify(r);
}

TlsStream::Status TlsStream::read(char* buffer, int size, int* n) {
  ERR_clear_error();
  const int r = SSL_read(fSsl, buffer, size);
  if (r > 0) {
    *n = r;
    return Done;
  }
  return classify(r);
}

TlsStream::Status TlsStream::write(const char* data, int size, int* n) {
  ERR_clear_error();
  const int r = SSL_write(fSsl, data, size);
  if (r > 0) {
    *n = r;
    return Done;
  }
  return classify(r);
}

}  // namespace jex::detail
