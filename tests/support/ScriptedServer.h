// ScriptedServer: a small HTTP server for tests and benchmarks. It listens
// on 127.0.0.1 (or ::1) on an ephemeral port in a thread of its own (or
// several), records the exact bytes of each request, and answers each
// connection with the next reply the test queued (raw bytes; with none
// queued, the default reply: a plain NOERR reply unless the options name
// another), then closes it (in keep-alive mode it waits for the next
// request instead). A reply may also drip its bytes slowly, or keep
// the connection open after them. With a certificate and key the server
// speaks TLS (HTTPS). Every wait is bounded, so a broken test fails instead
// of hanging.
//
// By default the server half-closes its end first once the reply is out
// (and reads on until the client closes). A benchmark asks for
// clientClosesFirst instead: the server waits for the client to close, so
// the client keeps the TIME_WAIT state, as it does against a real broker,
// and the server's port never fills with closed connections.
#ifndef JEX_TESTS_SUPPORT_SCRIPTEDSERVER_H
#define JEX_TESTS_SUPPORT_SCRIPTEDSERVER_H

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace jextest {

constexpr const char* kServletPath = "/servlet/com.zarq.jex.broker.soap.brokerSoapServlet";

struct ServerOptions {
  bool ipv6 = false;           // listen on ::1 instead of 127.0.0.1
  std::string certificatePem;  // both set: serve TLS
  std::string keyPem;
  std::string defaultReply;           // raw bytes for connections with no reply queued (empty: NOERR)
  int threads = 1;                    // threads accepting and answering connections
  bool keepFirstRequestOnly = false;  // record only the first request (for long runs)
  bool clientClosesFirst = false;     // after a reply, wait for the client to close first
  // Keep-alive: after a reply the connection waits for the next request
  // (up to keepIdleMs, then the server closes it), unless the reply was
  // queued with replyAndClose.
  bool keepAlive = false;
  int keepIdleMs = 5000;
};
// The options of a TLS server with the certificate and key given (PEM).
ServerOptions tlsOptions(const std::string& certificatePem, const std::string& keyPem, bool ipv6 = false);
// The options of a plain server on ::1.
ServerOptions ipv6Options();

class ScriptedServer {
 public:
  ScriptedServer();
  explicit ScriptedServer(const ServerOptions& options);
  ~ScriptedServer();
  ScriptedServer(const ScriptedServer&) = delete;
  ScriptedServer& operator=(const ScriptedServer&) = delete;

  int port() const { return fPort; }
  // "http://127.0.0.1:PORT" + path ("https://" with TLS, "[::1]" with IPv6).
  std::string url(const std::string& path = kServletPath) const;
  // The same with another host name (for instance "localhost").
  std::string urlWithHost(const std::string& host, const std::string& path = kServletPath) const;

  // Queues the raw bytes of the reply to the next connection.
  void reply(const std::string& bytes);
  // Queues a reply whose first `head` bytes go at once and the rest one
  // byte every dripMs.
  void replyDripping(const std::string& bytes, std::size_t head, int dripMs);
  // Queues a reply after which the connection stays open (up to holdMs, or
  // until the client closes it).
  void replyAndHold(const std::string& bytes, int holdMs);
  // Queues a reply after which the server closes the connection, also in
  // keep-alive mode (empty bytes: it closes without answering).
  void replyAndClose(const std::string& bytes);
  // Connections accepted so far (TLS ones whose handshake failed included).
  int connections() const;
  // TLS connections that resumed an earlier session.
  int resumedSessions() const;
  // Queues an HTTP 200 reply with a Content-Length for the given body.
  void replyBody(const std::string& body);

  // The requests received so far (raw bytes, headers and body; only the
  // first with keepFirstRequestOnly).
  std::vector<std::string> requests() const;
  std::string firstRequest() const;
  std::string lastRequest() const;
  // The body of the last request (after the blank line).
  std::string lastBody() const;

 private:
  struct Reply {
    std::string bytes;
    std::size_t head = std::string::npos;  // bytes sent at once (the rest drips)
    int dripMs = 0;
    int holdMs = 0;
    bool close = false;
  };
  class Connection;

  void serve();
  // Answers one request; false when the connection is to close.
  bool handle(Connection& client, std::string& pending, bool first);
  bool stopping() const;

  ServerOptions fOptions;
  Reply fDefaultReply;
  void* fTls = nullptr;  // the TLS server context (SSL_CTX), or null
  int fListen = -1;
  int fPort = 0;
  bool fStop = false;
  int fConnections = 0;
  int fResumed = 0;
  mutable std::mutex fMutex;
  std::deque<Reply> fReplies;
  std::vector<std::string> fRequests;
  std::vector<std::thread> fThreads;
};

// A reply envelope for method: the members inside the response element
// (before "jexresult"), the multi-reference elements after it, and the
// result's wire string.
std::string replyEnvelope(const std::string& method, const std::string& members = "", const std::string& multiRefs = "",
                          const std::string& result = "NOERR");
// A fault envelope with fault code "s:Server" and the reason given, and
// after the fault (inside the body) whatever the reply carries beside it.
std::string faultEnvelope(const std::string& reason, const std::string& after = "");
// The same wrapped in an HTTP 200 reply with a Content-Length.
std::string httpOk(const std::string& body);
// A CDATA-wrapped list document as a broker writes it: the list element
// "com.zarq.jex.utils.{tag}List" holding iList and the vector element of
// entry class entryClass with the given entries.
std::string cdataList(const std::string& tag, const std::string& entryClass, const std::string& entries);

// The part of the request body between the request element's tags, and
// the names of the request element's direct children in order.
std::vector<std::string> requestArgumentNames(const std::string& body);

}  // namespace jextest

#endif
