// Calls: the cost of a trace hook, of TLS and of several threads, each a
// Heartbeat round trip through the library against a local server that
// answers a fixed reply (a fresh connection each call, as the library
// makes):
//
//   BM_Calls_Heartbeat           plain HTTP, no trace hook
//   BM_Calls_HeartbeatTraced     the same with a trace hook set
//   BM_Calls_TraceTexts          what the hook adds to a Heartbeat: the
//                                copies of its texts, with the secrets
//                                masked
//   BM_Calls_HeartbeatTls        HTTPS (certificate checked against a CA
//                                made for the run; sessions resumed)
//   BM_Calls_Threads/threads:N   N threads, each with its own proxy
//                                (items per second: calls per second)
//   BM_Calls_RawThreads/threads:N  the same exchanges from a raw-socket
//                                client (the request bytes the library
//                                sends), for what the machine allows
//   BM_Calls_EnvelopeThreads/threads:N  what a call does besides the
//                                network, on N threads: the request
//                                envelope written, the reply parsed, its
//                                result read
//
// The server runs eight threads that accept and answer connections, so it
// keeps up with eight client threads.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include "jex/JexClientLib.h"
#include "jex/proxy/internal/Call.h"
#include "jex/soap/SOAP_Message.h"
#include "support/TestCertificates.h"
#include "jex/soap/internal/Reply.h"

namespace {

constexpr const char* kServletPath = "/servlet/com.zarq.jex.broker.soap.brokerSoapServlet";

std::string heartbeatReply() {
  const std::string body =
      "<?xml version='1.0' encoding='UTF-8'?>\n"
      "<s:Envelope xmlns:s=\"urn:schemas-xmlsoap-org:soap.v1\" "
      "xmlns:xsi=\"http://www.w3.org/1999/XMLSchema/instance\" "
      "xmlns:ns2=\"urn:schemas-zarq-com:jexbroker\"><s:Body><ns2:HeartbeatResponse>"
      "<jexresult s:href=\"#sid1\"/></ns2:HeartbeatResponse><ns2:JexResult s:id=\"sid1\">"
      "<resultString>NOERR</resultString></ns2:JexResult></s:Body></s:Envelope>\n";
  return "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=UTF-8\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

// A fixed-reply server over plain TCP or TLS, with eight serving threads.
class FixedReplyServer {
 public:
  explicit FixedReplyServer(bool tls) : fReply(heartbeatReply()) {
    if (tls) {
      const jextest::KeyAndCertificate& pair = jextest::TestCertificates::get().good;
      fTls = SSL_CTX_new(TLS_server_method());
      BIO* certBio = BIO_new_mem_buf(pair.certificatePem.data(), static_cast<int>(pair.certificatePem.size()));
      BIO* keyBio = BIO_new_mem_buf(pair.keyPem.data(), static_cast<int>(pair.keyPem.size()));
      X509* cert = PEM_read_bio_X509(certBio, nullptr, nullptr, nullptr);
      EVP_PKEY* key = PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr);
      if (SSL_CTX_use_certificate(fTls, cert) != 1 || SSL_CTX_use_PrivateKey(fTls, key) != 1)
        throw std::runtime_error("benchmark server cannot use its certificate");
      X509_free(cert);
      EVP_PKEY_free(key);
      BIO_free(certBio);
      BIO_free(keyBio);
    }
    fListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(fListen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fListen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fListen, 256) != 0)
      throw std::runtime_error("benchmark server cannot listen");
    socklen_t len = sizeof a;
    ::getsockname(fListen, reinterpret_cast<sockaddr*>(&a), &len);
    fPort = ntohs(a.sin_port);
    for (int i = 0; i < 8; ++i) fThreads.emplace_back([this] { serve(); });
  }

  ~FixedReplyServer() {
    fStop = true;
    ::shutdown(fListen, SHUT_RDWR);
    for (std::thread& t : fThreads) t.join();
    ::close(fListen);
    SSL_CTX_free(fTls);
  }

  int port() const { return fPort; }
  std::string url() const {
    return std::string(fTls ? "https" : "http") + "://127.0.0.1:" + std::to_string(fPort) + kServletPath;
  }

 private:
  static bool readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 5000) > 0;
  }

  void serve() {
    while (!fStop) {
      pollfd p{fListen, POLLIN, 0};
      if (::poll(&p, 1, 200) <= 0) continue;
      int fd = ::accept4(fListen, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      SSL* ssl = nullptr;
      if (fTls) {
        ssl = SSL_new(fTls);
        SSL_set_fd(ssl, fd);
        if (SSL_accept(ssl) != 1) {
          SSL_free(ssl);
          ::close(fd);
          continue;
        }
      }
      handle(fd, ssl);
      if (ssl) {
        SSL_shutdown(ssl);
        SSL_free(ssl);
      }
      ::close(fd);
    }
  }

  void handle(int fd, SSL* ssl) {
    std::string request;
    std::size_t headEnd = std::string::npos;
    std::size_t expected = 0;
    char buffer[16384];
    for (;;) {
      if (!(ssl && SSL_pending(ssl) > 0) && !readable(fd)) return;
      long n = ssl ? SSL_read(ssl, buffer, sizeof buffer) : ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) return;
      request.append(buffer, static_cast<std::size_t>(n));
      if (headEnd == std::string::npos && (headEnd = request.find("\r\n\r\n")) != std::string::npos) {
        std::string head = request.substr(0, headEnd);
        for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const std::size_t at = head.find("content-length:");
        expected = at == std::string::npos ? 0 : std::stoul(head.substr(at + 15));
      }
      if (headEnd != std::string::npos && request.size() >= headEnd + 4 + expected) break;
    }
    if (ssl)
      SSL_write(ssl, fReply.data(), static_cast<int>(fReply.size()));
    else
      ::send(fd, fReply.data(), fReply.size(), MSG_NOSIGNAL);
    // The client closes first (and keeps the TIME_WAIT state).
    while (readable(fd) && (ssl ? SSL_read(ssl, buffer, sizeof buffer) : ::recv(fd, buffer, sizeof buffer, 0)) > 0) {
    }
  }

  std::string fReply;
  SSL_CTX* fTls = nullptr;
  int fListen = -1;
  int fPort = 0;
  std::atomic<bool> fStop{false};
  std::vector<std::thread> fThreads;
};

FixedReplyServer& plainServer() {
  static FixedReplyServer server(false);
  return server;
}

FixedReplyServer& tlsServer() {
  static FixedReplyServer server(true);
  return server;
}

void heartbeats(benchmark::State& state, BrokerProxy& proxy) {
  ConnectionID id(JexString("c-42"));
  for (auto _ : state) {
    if (&proxy.Heartbeat(id) != &JexResult::errNone) {
      state.SkipWithError(proxy.lastFailure().detail.c_str());
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_Calls_Heartbeat(benchmark::State& state) {
  BrokerProxy proxy(plainServer().url().c_str());
  heartbeats(state, proxy);
}

// The hook does what a light one does: looks at the event's texts.
void BM_Calls_HeartbeatTraced(benchmark::State& state) {
  BrokerProxy proxy(plainServer().url().c_str());
  std::size_t bytes = 0;
  proxy.setTraceHook([&bytes](const JexTraceEvent& e) { bytes += e.request.size() + e.reply.size(); });
  heartbeats(state, proxy);
  benchmark::DoNotOptimize(bytes);
}

void BM_Calls_HeartbeatTls(benchmark::State& state) {
  BrokerProxy proxy(tlsServer().url().c_str());
  JexTlsOptions tls;
  tls.caFile = jextest::TestCertificates::get().caFile;
  proxy.setTlsOptions(tls);
  heartbeats(state, proxy);
}

void BM_Calls_Threads(benchmark::State& state) {
  BrokerProxy proxy(plainServer().url().c_str());
  heartbeats(state, proxy);
}

// A Heartbeat request as the library writes it (without the Host header's
// port, which the server does not read).
const std::string& rawRequest() {
  static const std::string request = [] {
    ConnectionID id(JexString("c-42"));
    id.setTagName("connectionID");
    SOAP_Message message;
    const std::string body = message.Encode("Heartbeat", 1, static_cast<BaseConstruct*>(&id)).utf8();
    return "POST " + std::string(kServletPath) + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-type: text/xml; charset=UTF-8\r\n"
           "Content-length: " + std::to_string(body.size()) +
           "\r\nSOAPMethodName:urn:schemas-zarq-com:jexbroker#HeartbeatRequest\r\n\r\n" + body;
  }();
  return request;
}

void BM_Calls_RawThreads(benchmark::State& state) {
  const int port = plainServer().port();
  const std::string& request = rawRequest();
  const std::size_t replySize = heartbeatReply().size();
  char buffer[16384];
  for (auto _ : state) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<unsigned short>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::size_t got = 0;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
      while (got < replySize) {
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
      }
    }
    ::close(fd);
    if (got != replySize) {
      state.SkipWithError("raw exchange failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}


void BM_Calls_TraceTexts(benchmark::State& state) {
  const std::string request = rawRequest().substr(rawRequest().find("\r\n\r\n") + 4);
  const std::string reply = heartbeatReply().substr(heartbeatReply().find("\r\n\r\n") + 4);
  for (auto _ : state) {
    JexTraceEvent event;
    event.operation = "Heartbeat";
    std::string copy = reply;
    event.request = jex::detail::maskedTraceText(request);
    event.reply = jex::detail::maskedTraceText(std::move(copy));
    benchmark::DoNotOptimize(event.request.size() + event.reply.size());
  }
}

void BM_Calls_EnvelopeThreads(benchmark::State& state) {
  const std::string reply = heartbeatReply();
  const std::string body = reply.substr(reply.find("\r\n\r\n") + 4);
  ConnectionID id(JexString("c-42"));
  for (auto _ : state) {
    SOAP_Message message;
    id.setTagName("connectionID");
    DOMString request = message.Encode("Heartbeat", 1, static_cast<BaseConstruct*>(&id));
    benchmark::DoNotOptimize(request.utf8().size());
    jex::detail::decodeReplyBytes(message, std::string(body));
    if (message.bCheckFault() || &message.GetJexResult() != &JexResult::errNone) {
      state.SkipWithError("envelope work failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}


BENCHMARK(BM_Calls_Heartbeat)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_Calls_HeartbeatTraced)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_Calls_TraceTexts)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Calls_HeartbeatTls)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_Calls_Threads)->Unit(benchmark::kMicrosecond)->MinTime(1.0)->UseRealTime()->Threads(1)->Threads(8);
BENCHMARK(BM_Calls_RawThreads)->Unit(benchmark::kMicrosecond)->MinTime(1.0)->UseRealTime()->Threads(1)->Threads(8);
BENCHMARK(BM_Calls_EnvelopeThreads)->Unit(benchmark::kMicrosecond)->MinTime(1.0)->UseRealTime()->Threads(1)->Threads(8);

}  // namespace
