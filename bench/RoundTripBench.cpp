// Round trip: Heartbeat through the library against a local server, beside
// a raw-socket client that sends the identical request bytes to the same
// server over a fresh TCP connection and reads the identical reply.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "BenchServer.h"
#include "jex/JexClientLib.h"

namespace {

// One server for both benchmarks, with the request the library sends.
struct Fixture {
  jextest::ScriptedServer server{jexbench::heartbeatServerOptions()};
  std::string request;

  Fixture() {
    BrokerProxy proxy(server.url().c_str());
    ConnectionID id(JexString("c-42"));
    if (&proxy.Heartbeat(id) != &JexResult::errNone) throw std::runtime_error("heartbeat failed");
    request = server.firstRequest();
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

// Sends the request over a fresh connection and reads the whole reply.
void rawExchange(int port, const std::string& request, std::size_t replySize) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<unsigned short>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) throw std::runtime_error("connect failed");
  std::size_t sent = 0;
  while (sent < request.size()) {
    ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) throw std::runtime_error("send failed");
    sent += static_cast<std::size_t>(n);
  }
  char buffer[16384];
  std::size_t got = 0;
  while (got < replySize) {
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (got != replySize) throw std::runtime_error("short reply");
}

void BM_RoundTrip_Library(benchmark::State& state) {
  Fixture& f = fixture();
  BrokerProxy proxy(f.server.url().c_str());
  ConnectionID id(JexString("c-42"));
  for (auto _ : state) {
    const JexResult& r = proxy.Heartbeat(id);
    if (&r != &JexResult::errNone) state.SkipWithError("heartbeat failed");
  }
}

void BM_RoundTrip_RawSocket(benchmark::State& state) {
  Fixture& f = fixture();
  const std::size_t replySize = jexbench::heartbeatReply().size();
  for (auto _ : state) rawExchange(f.server.port(), f.request, replySize);
}

}  // namespace

BENCHMARK(BM_RoundTrip_Library)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_RoundTrip_RawSocket)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
