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
//   BM_Calls_HeartbeatReused     plain HTTP over a kept-alive connection
//                                (BrokerProxy::setConnectionReuse)
//   BM_Calls_HeartbeatTlsReused  HTTPS over a kept-alive connection
//   BM_Calls_Threads/threads:N   N threads, each with its own proxy
//                                (items per second: calls per second)
//   BM_Calls_ThreadsReused/threads:N  the same, each proxy keeping its
//                                connection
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
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "BenchServer.h"
#include "jex/JexClientLib.h"
#include "jex/proxy/internal/Call.h"
#include "jex/soap/SOAP_Message.h"
#include "jex/soap/internal/Reply.h"
#include "support/TestCertificates.h"

namespace {

using jexbench::heartbeatReply;
using jextest::kServletPath;

// Fixed-reply servers over plain TCP and TLS, with eight serving threads.
jextest::ScriptedServer& plainServer() {
  static jextest::ScriptedServer server(jexbench::heartbeatServerOptions(8));
  return server;
}

jextest::ScriptedServer& tlsServer() {
  static jextest::ScriptedServer server(jexbench::heartbeatServerOptions(8, true));
  return server;
}

// The same servers keeping connections open between requests (a thread
// each: eight client threads and a spare).
jextest::ServerOptions keptAlive(jextest::ServerOptions options) {
  options.keepAlive = true;
  options.keepIdleMs = 60000;
  options.threads = 10;
  return options;
}

jextest::ScriptedServer& keptPlainServer() {
  static jextest::ScriptedServer server(keptAlive(jexbench::heartbeatServerOptions(10)));
  return server;
}

jextest::ScriptedServer& keptTlsServer() {
  static jextest::ScriptedServer server(keptAlive(jexbench::heartbeatServerOptions(10, true)));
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

void BM_Calls_HeartbeatReused(benchmark::State& state) {
  BrokerProxy proxy(keptPlainServer().url().c_str());
  proxy.setConnectionReuse(true);
  heartbeats(state, proxy);
}

void BM_Calls_HeartbeatTlsReused(benchmark::State& state) {
  BrokerProxy proxy(keptTlsServer().url().c_str());
  JexTlsOptions tls;
  tls.caFile = jextest::TestCertificates::get().caFile;
  proxy.setTlsOptions(tls);
  proxy.setConnectionReuse(true);
  heartbeats(state, proxy);
}

void BM_Calls_ThreadsReused(benchmark::State& state) {
  BrokerProxy proxy(keptPlainServer().url().c_str());
  proxy.setConnectionReuse(true);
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
    return "POST " + std::string(kServletPath) +
           " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-type: text/xml; charset=UTF-8\r\n"
           "Content-length: " +
           std::to_string(body.size()) + "\r\nSOAPMethodName:urn:schemas-zarq-com:jexbroker#HeartbeatRequest\r\n\r\n" +
           body;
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
BENCHMARK(BM_Calls_HeartbeatReused)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_Calls_HeartbeatTlsReused)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_Calls_ThreadsReused)->Unit(benchmark::kMicrosecond)->MinTime(1.0)->UseRealTime()->Threads(1)->Threads(8);
BENCHMARK(BM_Calls_Threads)->Unit(benchmark::kMicrosecond)->MinTime(1.0)->UseRealTime()->Threads(1)->Threads(8);
BENCHMARK(BM_Calls_RawThreads)->Unit(benchmark::kMicrosecond)->MinTime(1.0)->UseRealTime()->Threads(1)->Threads(8);
BENCHMARK(BM_Calls_EnvelopeThreads)->Unit(benchmark::kMicrosecond)->MinTime(1.0)->UseRealTime()->Threads(1)->Threads(8);

}  // namespace
