// Kept-alive connections (BrokerProxy::setConnectionReuse): calls share a
// connection while the server keeps it open; every reply or event that ends
// a connection makes the next call open a fresh one; a request that failed
// on a kept-alive connection is sent again only when that cannot do
// anything twice.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "jex/JexClientLib.h"
#include "jex/soap/internal/ConnectionPool.h"
#include "jex/soap/internal/TcpClient.h"
#include "support/ScriptedServer.h"
#include "support/TestCertificates.h"

using namespace jextest;

namespace {

ServerOptions keepAlive(int idleMs = 5000) {
  ServerOptions options;
  options.keepAlive = true;
  options.keepIdleMs = idleMs;
  options.threads = 4;  // a kept connection holds its thread
  return options;
}

std::string ok(const std::string& method) { return httpOk(replyEnvelope(method)); }

// The reused and retried flags of every call the hook saw.
struct Seen {
  std::vector<bool> reused, retried;
};

void watch(BrokerProxy& proxy, Seen& seen) {
  proxy.setTraceHook([&seen](const JexTraceEvent& e) {
    seen.reused.push_back(e.failure.connectionReused);
    seen.retried.push_back(e.failure.retried);
  });
}

}  // namespace

TEST(ConnectionReuse, CallsShareOneConnectionOnlyWhenAsked) {
  ScriptedServer server(keepAlive());
  ConnectionID id(JexString("c-1"));

  BrokerProxy fresh(server.url().c_str());  // reuse is off by default
  EXPECT_FALSE(fresh.connectionReuse());
  for (int i = 0; i < 3; ++i) ASSERT_EQ(&fresh.Heartbeat(id), &JexResult::errNone) << fresh.lastFailure().detail;
  EXPECT_EQ(server.connections(), 3);
  EXPECT_FALSE(fresh.lastFailure().connectionReused);

  BrokerProxy proxy(server.url().c_str());
  proxy.setConnectionReuse(true);
  Seen seen;
  watch(proxy, seen);
  for (int i = 0; i < 4; ++i) ASSERT_EQ(&proxy.Heartbeat(id), &JexResult::errNone) << proxy.lastFailure().detail;
  EXPECT_EQ(server.connections(), 4);
  EXPECT_EQ(seen.reused, (std::vector<bool>{false, true, true, true}));
  EXPECT_EQ(seen.retried, (std::vector<bool>{false, false, false, false}));
  EXPECT_TRUE(proxy.lastFailure().connectionReused);
  const std::vector<std::string> requests = server.requests();
  EXPECT_EQ(requests.back(), requests[requests.size() - 2]);  // the bytes of a request are those of a fresh one

  // A copy takes the setting, not the connection; turning reuse off closes it.
  BrokerProxy copy(proxy);
  EXPECT_TRUE(copy.connectionReuse());
  ASSERT_EQ(&copy.Heartbeat(id), &JexResult::errNone);
  EXPECT_FALSE(copy.lastFailure().connectionReused);
  EXPECT_EQ(server.connections(), 5);
  proxy.setConnectionReuse(false);
  ASSERT_EQ(&proxy.Heartbeat(id), &JexResult::errNone);
  EXPECT_FALSE(proxy.lastFailure().connectionReused);
  EXPECT_EQ(server.connections(), 6);
}

TEST(ConnectionReuse, RepliesThatEndTheConnection) {
  const std::string envelope = replyEnvelope("Heartbeat");
  const std::string length = "Content-Length: " + std::to_string(envelope.size()) + "\r\n";
  struct Case {
    const char* what;
    std::string first;  // the first call's reply; the server keeps the connection open after it
    bool firstSucceeds;
  };
  const Case cases[] = {
      {"Connection: close", "HTTP/1.1 200 OK\r\nConnection: close\r\n" + length + "\r\n" + envelope, true},
      {"Connection: close among other tokens", "HTTP/1.1 200 OK\r\nConnection: foo, Close\r\n" + length + "\r\n" + envelope,
       true},
      {"HTTP/1.0", "HTTP/1.0 200 OK\r\n" + length + "\r\n" + envelope, true},
      {"a body ended by the close", "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\n\r\n" + envelope, true},
      {"stray bytes after the body", "HTTP/1.1 200 OK\r\n" + length + "\r\n" + envelope + "HTTP/1.1 200", true},
      {"an HTTP error", "HTTP/1.1 500 Oops\r\nContent-Length: 4\r\n\r\noops", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedServer server(keepAlive());
    if (std::string(c.what) == "a body ended by the close")
      server.replyAndClose(c.first);
    else
      server.reply(c.first);
    BrokerProxy proxy(server.url().c_str());
    proxy.setConnectionReuse(true);
    ConnectionID id(JexString("c-1"));
    EXPECT_EQ(&proxy.Heartbeat(id) == &JexResult::errNone, c.firstSucceeds) << proxy.lastFailure().detail;
    EXPECT_EQ(&proxy.Heartbeat(id), &JexResult::errNone) << proxy.lastFailure().detail;
    EXPECT_FALSE(proxy.lastFailure().connectionReused);
    EXPECT_FALSE(proxy.lastFailure().retried);
    EXPECT_EQ(server.connections(), 2);
  }
}

TEST(ConnectionReuse, IdleConnectionsEndInTime) {
  ConnectionID id(JexString("c-1"));
  {
    // The server closes the idle connection: the next call sees it closed
    // before sending and opens a fresh one.
    ScriptedServer server(keepAlive(100));
    BrokerProxy proxy(server.url().c_str());
    proxy.setConnectionReuse(true);
    ASSERT_EQ(&proxy.Heartbeat(id), &JexResult::errNone);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    ASSERT_EQ(&proxy.Heartbeat(id), &JexResult::errNone) << proxy.lastFailure().detail;
    EXPECT_FALSE(proxy.lastFailure().connectionReused);
    EXPECT_EQ(server.connections(), 2);
    EXPECT_EQ(server.requests().size(), 2u);
  }
  {
    // "Keep-Alive: timeout=1": the client lets the connection go well
    // before the server would (half a second), though the server keeps it.
    ScriptedServer server(keepAlive(10000));
    const std::string envelope = replyEnvelope("Heartbeat");
    server.reply("HTTP/1.1 200 OK\r\nKeep-Alive: timeout=1, max=100\r\nContent-Length: " +
                 std::to_string(envelope.size()) + "\r\n\r\n" + envelope);
    BrokerProxy proxy(server.url().c_str());
    proxy.setConnectionReuse(true);
    ASSERT_EQ(&proxy.Heartbeat(id), &JexResult::errNone);
    ASSERT_EQ(&proxy.Heartbeat(id), &JexResult::errNone);
    EXPECT_TRUE(proxy.lastFailure().connectionReused);  // within the half second
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    ASSERT_EQ(&proxy.Heartbeat(id), &JexResult::errNone);
    EXPECT_TRUE(proxy.lastFailure().connectionReused);  // the default reply names no time: 4 s
    server.reply("HTTP/1.1 200 OK\r\nKeep-Alive: timeout=1\r\nContent-Length: " + std::to_string(envelope.size()) +
                 "\r\n\r\n" + envelope);
    ASSERT_EQ(&proxy.Heartbeat(id), &JexResult::errNone);
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    ASSERT_EQ(&proxy.Heartbeat(id), &JexResult::errNone);
    EXPECT_FALSE(proxy.lastFailure().connectionReused);
    EXPECT_EQ(server.connections(), 2);
  }
}

// The server reads the request on the kept-alive connection and closes it
// without a reply: an operation that only reads goes once more on a fresh
// connection, one that changes the broker's state is reported as failed and
// never sent again.
TEST(ConnectionReuse, CloseAfterTheRequestWasWritten) {
  ConnectionID id(JexString("c-1"));
  {
    ScriptedServer server(keepAlive());
    BrokerProxy proxy(server.url().c_str());
    proxy.setConnectionReuse(true);
    Seen seen;
    watch(proxy, seen);
    ASSERT_EQ(&proxy.Heartbeat(id), &JexResult::errNone);
    server.replyAndClose("");
    server.reply(ok("Heartbeat"));
    ASSERT_EQ(&proxy.Heartbeat(id), &JexResult::errNone) << proxy.lastFailure().detail;
    EXPECT_EQ(seen.reused, (std::vector<bool>{false, true}));
    EXPECT_EQ(seen.retried, (std::vector<bool>{false, true}));
    EXPECT_EQ(server.requests().size(), 3u);
    EXPECT_EQ(server.connections(), 2);

    // A retry that fails too is not tried a third time.
    ASSERT_EQ(&proxy.Heartbeat(id), &JexResult::errNone);
    server.replyAndClose("");
    server.replyAndClose("");
    EXPECT_EQ(&proxy.Heartbeat(id), &JexResult::errUnknown);
    EXPECT_TRUE(proxy.lastFailure().retried);
    EXPECT_EQ(proxy.lastFailure().phase, JexCallFailure::Receive);
    EXPECT_EQ(server.requests().size(), 6u);
  }
  {
    ScriptedServer server(keepAlive());
    BrokerProxy proxy(server.url().c_str());
    proxy.setConnectionReuse(true);
    JobID job(JexString("j-1"));
    ASSERT_EQ(&proxy.Heartbeat(id), &JexResult::errNone);
    server.replyAndClose("");
    EXPECT_EQ(&proxy.KickOffJob(id, job), &JexResult::errUnknown);
    EXPECT_EQ(proxy.lastFailure().phase, JexCallFailure::Receive) << proxy.lastFailure().detail;
    EXPECT_TRUE(proxy.lastFailure().connectionReused);
    EXPECT_FALSE(proxy.lastFailure().retried);
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_NE(server.lastRequest().find("KickOffJobRequest"), std::string::npos);
    // The next call goes on a fresh connection.
    ASSERT_EQ(&proxy.Heartbeat(id), &JexResult::errNone);
    EXPECT_FALSE(proxy.lastFailure().connectionReused);
    EXPECT_EQ(server.connections(), 2);
  }
}

TEST(ConnectionReuse, AReplyCutShortDropsTheConnection) {
  ScriptedServer server(keepAlive());
  BrokerProxy proxy(server.url().c_str());
  proxy.setConnectionReuse(true);
  ConnectionID id(JexString("c-1"));
  const std::string whole = ok("Heartbeat");
  ASSERT_EQ(&proxy.Heartbeat(id), &JexResult::errNone);
  server.replyAndClose(whole.substr(0, whole.size() - 20));
  EXPECT_EQ(&proxy.Heartbeat(id), &JexResult::errUnknown);
  EXPECT_EQ(proxy.lastFailure().phase, JexCallFailure::Framing);
  EXPECT_FALSE(proxy.lastFailure().retried);  // reply bytes had arrived
  ASSERT_EQ(&proxy.Heartbeat(id), &JexResult::errNone);
  EXPECT_FALSE(proxy.lastFailure().connectionReused);
  EXPECT_EQ(server.connections(), 2);
}

TEST(ConnectionReuse, TlsConnectionsAreKeptToo) {
  const TestCertificates& pki = TestCertificates::get();
  ServerOptions options = tlsOptions(pki.good.certificatePem, pki.good.keyPem);
  options.keepAlive = true;
  options.threads = 2;
  ScriptedServer server(options);
  BrokerProxy proxy(server.url().c_str());
  JexTlsOptions trusted;
  trusted.caFile = pki.caFile;
  proxy.setTlsOptions(trusted);
  proxy.setConnectionReuse(true);
  ConnectionID id(JexString("c-1"));
  JexPhaseTimes times;
  proxy.setTraceHook([&times](const JexTraceEvent& e) { times = e.times; });
  for (int i = 0; i < 3; ++i) ASSERT_EQ(&proxy.Heartbeat(id), &JexResult::errNone) << proxy.lastFailure().detail;
  EXPECT_TRUE(proxy.lastFailure().connectionReused);
  EXPECT_EQ(times.tlsMs, 0.0);  // no handshake on a kept-alive connection
  EXPECT_EQ(server.connections(), 1);

  // Other TLS options: the kept connection is not used for them.
  JexTlsOptions unchecked;
  unchecked.verifyPeer = false;
  proxy.setTlsOptions(unchecked);
  ASSERT_EQ(&proxy.Heartbeat(id), &JexResult::errNone) << proxy.lastFailure().detail;
  EXPECT_FALSE(proxy.lastFailure().connectionReused);
  EXPECT_EQ(server.connections(), 2);
}

TEST(ConnectionReuse, PoolKeepsAtMostEightIdlePerKey) {
  ScriptedServer server(keepAlive());
  jex::detail::ConnectionPool pool;
  for (int i = 0; i < 10; ++i) {
    auto client = std::make_unique<TcpClient>("127.0.0.1", server.port());
    client->connect(0);
    ASSERT_FALSE(client->hasError());
    client->forgetContext();
    pool.give("http://127.0.0.1", std::move(client), nullptr, std::chrono::milliseconds(5000));
  }
  EXPECT_EQ(pool.idleCount(), 8u);
  std::shared_ptr<jex::detail::TlsContext> tls;
  EXPECT_EQ(pool.take("http://elsewhere", &tls), nullptr);
  EXPECT_NE(pool.take("http://127.0.0.1", &tls), nullptr);
  EXPECT_EQ(pool.idleCount(), 7u);
  pool.give("http://127.0.0.1", std::make_unique<TcpClient>("127.0.0.1", server.port()), nullptr,
            std::chrono::milliseconds(0));  // a zero time keeps nothing
  EXPECT_EQ(pool.idleCount(), 7u);
  pool.clear();
  EXPECT_EQ(pool.idleCount(), 0u);

  using jex::detail::ConnectionPool;
  EXPECT_EQ(ConnectionPool::idleTimeFor(-1).count(), 4000);
  EXPECT_EQ(ConnectionPool::idleTimeFor(5).count(), 4000);
  EXPECT_EQ(ConnectionPool::idleTimeFor(1).count(), 500);
  EXPECT_EQ(ConnectionPool::idleTimeFor(0).count(), 0);
}
