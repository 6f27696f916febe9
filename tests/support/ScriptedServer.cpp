/*
 * Runs a scripted HTTP or HTTPS server on the loopback address and holds the helpers that build
 * its replies and take requests apart. The constructor prepares the TLS context and the listening
 * socket, then starts threads that run serve(), which accepts a connection and calls handle() for
 * each request on it. Test threads queue replies and read records while the server threads run, so
 * fMutex guards the queue, the records, the counters and the stop flag. The options, port, socket
 * and TLS context are set before the threads start and are read without the lock.
 */
#include "support/ScriptedServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <stdexcept>

namespace jextest {
namespace {

constexpr int kWaitMs = 10000;

// Poll also reports a hang-up or an error, so true means that a read will not wait, not that bytes
// have arrived.
bool waitReadable(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, ms) > 0;
}

// The cast to unsigned char is needed because tolower is undefined for negative values other than
// EOF, which bytes above 127 can be where char is signed.
std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

// One accepted connection, plain or TLS, with bounded waits.
class ScriptedServer::Connection {
 public:
  // Takes over fd, which the destructor closes, but only borrows the TLS context. A plain
  // connection is ok() from the start; a TLS one only after its handshake.
  Connection(int fd, SSL_CTX* tls) : fFd(fd) {
    if (tls == nullptr) return;
    fSsl = SSL_new(tls);
    SSL_set_fd(fSsl, fd);
    // Set before the handshake, because SSL_accept reads and writes the socket itself and the poll
    // in readable() cannot bound it. 10000 ms becomes 10 s here.
    timeval t{kWaitMs / 1000, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &t, sizeof t);
    fOk = SSL_accept(fSsl) == 1;
  }
  ~Connection() {
    if (fSsl != nullptr) {
      // Skipped after a failed handshake, and after endWriting(), which has already sent the
      // closing alert and cleared fOk.
      if (fOk) SSL_shutdown(fSsl);
      SSL_free(fSsl);
    }
    ::close(fFd);
  }
  bool ok() const { return fOk; }
  bool resumed() const { return fSsl != nullptr && fOk && SSL_session_reused(fSsl) == 1; }
  // Bytes that TLS has already decrypted no longer show on the socket, so polling alone could wait
  // for data that is already here.
  bool readable(int ms) { return (fSsl != nullptr && SSL_pending(fSsl) > 0) || waitReadable(fFd, ms); }
  long read(char* buffer, std::size_t n) {
    if (fSsl != nullptr) return SSL_read(fSsl, buffer, static_cast<int>(n));
    return ::recv(fFd, buffer, n, 0);
  }
  long write(const char* data, std::size_t n) {
    if (fSsl != nullptr) return SSL_write(fSsl, data, static_cast<int>(n));
    // MSG_NOSIGNAL turns a write to a connection the client has closed into an error return;
    // otherwise SIGPIPE could end the whole test program.
    return ::send(fFd, data, n, MSG_NOSIGNAL);
  }
  // Repeats because one write may take only part of the data. False means the connection failed,
  // possibly after some bytes went out.
  bool writeAll(const char* data, std::size_t n) {
    while (n > 0) {
      long k = write(data, n);
      if (k <= 0) return false;
      data += k;
      n -= static_cast<std::size_t>(k);
    }
    return true;
  }
  // Closes the sending direction only, so the client sees the end of the reply while its remaining
  // bytes can still be read.
  void endWriting() {
    if (fSsl != nullptr) {
      SSL_shutdown(fSsl);
      fOk = false;
    }
    ::shutdown(fFd, SHUT_WR);
  }

 private:
  int fFd;
  SSL* fSsl = nullptr;
  bool fOk = true;
};

ServerOptions tlsOptions(const std::string& certificatePem, const std::string& keyPem, bool ipv6) {
  ServerOptions options;
  options.ipv6 = ipv6;
  options.certificatePem = certificatePem;
  options.keyPem = keyPem;
  return options;
}

ServerOptions ipv6Options() {
  ServerOptions options;
  options.ipv6 = true;
  return options;
}

ScriptedServer::ScriptedServer() : ScriptedServer(ServerOptions()) {}

// Throws when the certificate or key cannot be used or the socket cannot listen. The destructor
// does not run in that case, so each failure path frees what was made before it.
ScriptedServer::ScriptedServer(const ServerOptions& options) : fOptions(options) {
  fDefaultReply.bytes = options.defaultReply.empty() ? httpOk(replyEnvelope("Unscripted")) : options.defaultReply;
  if (!options.certificatePem.empty()) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    BIO* certBio = BIO_new_mem_buf(options.certificatePem.data(), static_cast<int>(options.certificatePem.size()));
    X509* cert = PEM_read_bio_X509(certBio, nullptr, nullptr, nullptr);
    BIO* keyBio = BIO_new_mem_buf(options.keyPem.data(), static_cast<int>(options.keyPem.size()));
    EVP_PKEY* key = PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr);
    const bool ok = cert && key && SSL_CTX_use_certificate(ctx, cert) == 1 && SSL_CTX_use_PrivateKey(ctx, key) == 1;
    // The context holds its own references by now, so these can be released whether or not the
    // setup worked.
    X509_free(cert);
    EVP_PKEY_free(key);
    BIO_free(certBio);
    BIO_free(keyBio);
    if (!ok) {
      SSL_CTX_free(ctx);
      throw std::runtime_error("scripted server cannot use its certificate");
    }
    fTls = ctx;
  }
  fListen = ::socket(options.ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
  int one = 1;
  ::setsockopt(fListen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  // Large enough for either address family. It is zeroed, so the port asked for is 0 and the
  // system picks a free one, which getsockname reads back below.
  sockaddr_storage storage{};
  socklen_t len;
  if (options.ipv6) {
    auto* a = reinterpret_cast<sockaddr_in6*>(&storage);
    a->sin6_family = AF_INET6;
    a->sin6_addr = in6addr_loopback;
    len = sizeof *a;
  } else {
    auto* a = reinterpret_cast<sockaddr_in*>(&storage);
    a->sin_family = AF_INET;
    a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    len = sizeof *a;
  }
  if (::bind(fListen, reinterpret_cast<sockaddr*>(&storage), len) != 0 || ::listen(fListen, 256) != 0) {
    ::close(fListen);
    // Does nothing for a plain server, where the context is null.
    SSL_CTX_free(static_cast<SSL_CTX*>(fTls));
    throw std::runtime_error("scripted server cannot listen");
  }
  ::getsockname(fListen, reinterpret_cast<sockaddr*>(&storage), &len);
  fPort = options.ipv6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port)
                       : ntohs(reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
  // Started last, since serve() uses the listening socket and the TLS context at once. A thread
  // count of 0 or less still gives one thread.
  for (int i = 0; i < std::max(1, options.threads); ++i) fThreads.emplace_back([this] { serve(); });
}

// The order matters: the flag is set first, so that a thread leaving its poll sees it, and the
// socket and the context are released only after the join, because the threads use both. A thread
// busy with a client can delay the join until its current wait ends.
ScriptedServer::~ScriptedServer() {
  {
    std::lock_guard<std::mutex> lock(fMutex);
    fStop = true;
  }
  ::shutdown(fListen, SHUT_RDWR);
  for (std::thread& t : fThreads) t.join();
  ::close(fListen);
  SSL_CTX_free(static_cast<SSL_CTX*>(fTls));
}

std::string ScriptedServer::url(const std::string& path) const {
  return urlWithHost(fOptions.ipv6 ? "[::1]" : "127.0.0.1", path);
}

// The host is inserted as given, so an IPv6 address must come with its brackets, as url() passes
// it.
std::string ScriptedServer::urlWithHost(const std::string& host, const std::string& path) const {
  return std::string(fTls ? "https://" : "http://") + host + ":" + std::to_string(fPort) + path;
}

void ScriptedServer::reply(const std::string& bytes) {
  std::lock_guard<std::mutex> lock(fMutex);
  fReplies.push_back({bytes});
}

void ScriptedServer::replyDripping(const std::string& bytes, std::size_t head, int dripMs) {
  std::lock_guard<std::mutex> lock(fMutex);
  fReplies.push_back({bytes, head, dripMs, 0});
}

void ScriptedServer::replyAndHold(const std::string& bytes, int holdMs) {
  std::lock_guard<std::mutex> lock(fMutex);
  fReplies.push_back({bytes, std::string::npos, 0, holdMs});
}

void ScriptedServer::replyAndClose(const std::string& bytes) {
  std::lock_guard<std::mutex> lock(fMutex);
  fReplies.push_back({bytes, std::string::npos, 0, 0, true});
}

void ScriptedServer::replyBody(const std::string& body) { reply(httpOk(body)); }

int ScriptedServer::connections() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fConnections;
}

int ScriptedServer::resumedSessions() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fResumed;
}

std::vector<std::string> ScriptedServer::requests() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fRequests;
}

std::string ScriptedServer::firstRequest() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fRequests.empty() ? std::string() : fRequests.front();
}

std::string ScriptedServer::lastRequest() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fRequests.empty() ? std::string() : fRequests.back();
}

// Empty when nothing was recorded or the recorded bytes hold no blank line.
std::string ScriptedServer::lastBody() const {
  std::string r = lastRequest();
  std::size_t at = r.find("\r\n\r\n");
  return at == std::string::npos ? std::string() : r.substr(at + 4);
}

bool ScriptedServer::stopping() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fStop;
}

void ScriptedServer::serve() {
  for (;;) {
    pollfd p{fListen, POLLIN, 0};
    // Waits in slices of 200 ms, so an idle thread notices the stop flag even if nothing wakes it.
    int r = ::poll(&p, 1, 200);
    if (stopping()) return;
    if (r <= 0) continue;
    int fd = ::accept(fListen, nullptr, nullptr);
    if (fd < 0) continue;
    {
      std::lock_guard<std::mutex> lock(fMutex);
      // Counted before the TLS handshake, which takes place in the Connection constructor below.
      ++fConnections;
    }
    Connection client(fd, static_cast<SSL_CTX*>(fTls));
    if (client.resumed()) {
      std::lock_guard<std::mutex> lock(fMutex);
      ++fResumed;
    }
    // Carries bytes read beyond one request over to the next handle() call on the same connection.
    std::string pending;
    if (client.ok()) {
      for (bool first = true; handle(client, pending, first) && fOptions.keepAlive && !stopping(); first = false) {
      }
    }
  }
}

// Reads one request, records it, and sends the next queued reply or the default one. A first
// request is recorded and answered even if it is empty or cut short, so a client that connects and
// sends nothing still uses up a queued reply. On a later round, an empty request means that the
// client has finished, and nothing is recorded.
bool ScriptedServer::handle(Connection& client, std::string& pending, bool first) {
  std::string request;
  request.swap(pending);
  std::size_t headerEnd = std::string::npos;
  std::size_t expected = 0;
  char buffer[16384];
  // Whether the request is complete (its body beyond it is kept for the
  // next request of a kept-alive connection).
  auto complete = [&] {
    // Without this a plain server would wait for a header end that a handshake need not contain.
    if (!request.empty() && request[0] == '\x16') return true;  // a TLS handshake: not a request this server reads
    if (headerEnd == std::string::npos) {
      headerEnd = request.find("\r\n\r\n");
      if (headerEnd != std::string::npos) {
        std::string head = lower(request.substr(0, headerEnd));
        std::size_t cl = head.find("content-length:");
        // The header name with its colon is 15 characters long; stoul skips the space and stops at
        // the line end, so "content-length: 42" gives 42. Without the header the body counts as
        // empty.
        if (cl != std::string::npos) expected = std::stoul(head.substr(cl + 15));
      }
    }
    // With headerEnd at 100 and a body of 42 the request is complete at 146 bytes. If 150 have
    // arrived in keep-alive mode, the last 4 move to pending.
    if (headerEnd != std::string::npos && request.size() >= headerEnd + 4 + expected) {
      // Bytes beyond the request are the next request's on a kept-alive
      // connection; otherwise they stay recorded with this one.
      if (fOptions.keepAlive) {
        pending = request.substr(headerEnd + 4 + expected);
        request.resize(headerEnd + 4 + expected);
      }
      return true;
    }
    return false;
  };
  const bool waitingForNext = !first;
  // The idle limit applies only until the first byte of a later request; from then on each wait
  // may take the full 10 s.
  while (!complete() && client.readable(waitingForNext && request.empty() ? fOptions.keepIdleMs : kWaitMs)) {
    long n = client.read(buffer, sizeof buffer);
    if (n <= 0) break;
    request.append(buffer, static_cast<std::size_t>(n));
  }
  // A kept-alive connection that the client closed, or that stayed idle.
  if (waitingForNext && request.empty()) return false;
  // The reply is moved out of the queue, so that it can be sent slowly without holding the lock,
  // and no other connection gets it.
  Reply queued;
  const Reply* answer = &fDefaultReply;
  {
    std::lock_guard<std::mutex> lock(fMutex);
    if (!fOptions.keepFirstRequestOnly || fRequests.empty()) fRequests.push_back(std::move(request));
    if (!fReplies.empty()) {
      queued = std::move(fReplies.front());
      fReplies.pop_front();
      answer = &queued;
    }
  }
  const std::string& bytes = answer->bytes;
  // The default head of npos is cut to the size, so everything goes at once. With 50 bytes and a
  // head of 10, the other 40 follow one by one.
  const std::size_t head = answer->head < bytes.size() ? answer->head : bytes.size();
  bool sending = client.writeAll(bytes.data(), head);
  for (std::size_t i = head; sending && i < bytes.size() && !stopping(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(answer->dripMs));
    sending = client.writeAll(bytes.data() + i, 1);
  }
  if (answer->holdMs > 0) {
    // Until the client gives up and closes (or the time is over).
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(answer->holdMs);
    while (!stopping() && std::chrono::steady_clock::now() < end) {
      // Short waits keep the stop flag in view. Bytes that arrive meanwhile are dropped; a read of
      // 0 or less means the client is gone.
      if (client.readable(50) && client.read(buffer, sizeof buffer) <= 0) break;
    }
    return false;
  }
  // A reply that could not be sent leaves the connection unusable, so it is not kept.
  if (fOptions.keepAlive && !answer->close && sending) return true;
  if (fOptions.clientClosesFirst) {
    // The client closes first; the connection closes after it.
    while (client.readable(kWaitMs) && client.read(buffer, sizeof buffer) > 0) {
    }
    return false;
  }
  // Closing at once with unread bytes would make TCP reset the connection, and the client could
  // lose the end of the reply.
  client.endWriting();
  // Let the client read to the end before the socket closes.
  while (client.readable(1000) && client.read(buffer, sizeof buffer) > 0) {
  }
  return false;
}

// The response element points to the result by the reference sid900, so multiRefs must not use
// that id again. The arguments are inserted unescaped: markup in them becomes part of the
// envelope.
std::string replyEnvelope(const std::string& method, const std::string& members, const std::string& multiRefs,
                          const std::string& result) {
  return "<?xml version='1.0' encoding='UTF-8'?>\n"
         "<s:Envelope xmlns:s=\"urn:schemas-xmlsoap-org:soap.v1\" "
         "xmlns:xsi=\"http://www.w3.org/1999/XMLSchema/instance\" "
         "xmlns:ns2=\"urn:schemas-zarq-com:jexbroker\"><s:Body><ns2:" +
         method + "Response>" + members + "<jexresult s:href=\"#sid900\"/></ns2:" + method + "Response>" + multiRefs +
         "<ns2:JexResult s:id=\"sid900\"><resultString>" + result +
         "</resultString></ns2:JexResult></s:Body></s:Envelope>\n";
}

// Both arguments go in unescaped, so a reason containing < or & must already be written as XML.
std::string faultEnvelope(const std::string& reason, const std::string& after) {
  return "<?xml version='1.0'?><s:Envelope xmlns:s=\"urn:schemas-xmlsoap-org:soap.v1\"><s:Body><s:Fault>"
         "<faultcode>s:Server</faultcode><faultstring>" +
         reason + "</faultstring></s:Fault>" + after + "</s:Body></s:Envelope>";
}

std::string httpOk(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=UTF-8\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\n\r\n" + body;
}

// The entries must not contain "]]>", which would end the CDATA section early.
std::string cdataList(const std::string& tag, const std::string& entryClass, const std::string& entries) {
  return "<![CDATA[<?xml version='1.0' encoding='UTF-8'?><com.zarq.jex.utils." + tag +
         "List><iList><vectorOfcom.zarq.jex.utils." + entryClass + ">" + entries + "</vectorOfcom.zarq.jex.utils." +
         entryClass + "></iList></com.zarq.jex.utils." + tag + "List>]]>";
}

// Scans tags while tracking depth, and takes the names of those opened at depth 0. For a request
// element holding <a><b/></a><c/> it returns a and c. It is no general parser: it expects
// well-formed text, and finds the request element by the first "Request" in the body.
std::vector<std::string> requestArgumentNames(const std::string& body) {
  std::vector<std::string> names;
  std::size_t start = body.find("Request");
  if (start == std::string::npos) return names;
  start = body.find('>', start);
  if (start == std::string::npos || body[start - 1] == '/') return names;
  std::size_t end = body.find("Request>", start);
  if (end == std::string::npos) return names;
  // Steps back from the name in the closing tag to its "</", so the scan ends before that tag.
  end = body.rfind("</", end);
  std::size_t pos = start + 1;
  int depth = 0;
  while (pos < end) {
    std::size_t lt = body.find('<', pos);
    if (lt == std::string::npos || lt >= end) break;
    // CDATA is skipped whole, as the tags of a list document inside it are text and would upset
    // the depth.
    if (body.compare(lt, 9, "<![CDATA[") == 0) {
      pos = body.find("]]>", lt) + 3;
      continue;
    }
    std::size_t gt = body.find('>', lt);
    bool closing = body[lt + 1] == '/';
    bool selfClosing = body[gt - 1] == '/';
    if (closing) {
      --depth;
    } else {
      if (depth == 0) {
        std::size_t nameEnd = body.find_first_of(" />", lt + 1);
        names.push_back(body.substr(lt + 1, nameEnd - lt - 1));
      }
      // A self-closing element has no closing tag to bring the depth down again.
      if (!selfClosing) ++depth;
    }
    pos = gt + 1;
  }
  return names;
}

}  // namespace jextest
