// The broker against hostile clients and other local users: provider
// identity, connections that send nothing or drip, bodies that would cost
// more than their size, files and stored ids, password guessing, privacy,
// HTTP framing, TLS and IPv6.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>
#include <map>
#include <thread>

#include "BrokerTest.h"
#include "ChildProcess.h"

using namespace jexbroker;
using Clock = std::chrono::steady_clock;

namespace {

const std::string kPath = BrokerProcess::servletPath();
const char kXml[] = "Content-Type: text/xml; charset=UTF-8";

double secondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// A TCP connection to the broker that the test drives byte by byte.
class RawConnection {
 public:
  explicit RawConnection(int port) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ok_ = fd_ >= 0 && connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~RawConnection() {
    if (fd_ >= 0) close(fd_);
  }
  bool ok() const { return ok_; }
  bool send(const std::string& bytes) {
    return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }
  // What arrives until the text holds until, the connection closes or
  // timeoutMs pass.
  std::string receive(int timeoutMs, const std::string& until) {
    std::string got;
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    char buf[4096];
    while (got.find(until) == std::string::npos && Clock::now() < deadline) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      ssize_t n = recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) break;
      got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
  }
  // True when the broker has closed the connection within timeoutMs.
  bool closedWithin(int timeoutMs) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    char buf[4096];
    while (Clock::now() < deadline) {
      pollfd p{fd_, POLLIN, 0};
      int left =
          static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
      if (poll(&p, 1, std::max(left, 0)) <= 0) return false;
      ssize_t n = recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) return true;
    }
    return false;
  }

 private:
  int fd_;
  bool ok_ = false;
};

std::string heartbeat(const std::string& id = "x") { return Req("Heartbeat").conn(id).envelope(); }

// The log once it holds text (a request's line follows its reply a moment
// later), 10 s at most.
std::string logHolding(const BrokerProcess& broker, const std::string& text) {
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  std::string log = broker.logText();
  while (log.find(text) == std::string::npos && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    log = broker.logText();
  }
  return log;
}

// ------------------------------------------------------------ providers

class ProviderIdentity : public BrokerTest {};

TEST_F(ProviderIdentity, OnlyTheBoundAccountOrAnAdministratorServesAProvider) {
  std::string owner = userConn("owner");
  c.addUser(admin, "worker", "worker-pw");
  c.addUser(admin, "mallory", "mallory-pw");
  c.addService(admin, "render");
  c.addProvider(admin, "render", "p1", "worker");
  std::string worker = c.connectProvider("worker", "worker-pw", "render", "p1");
  std::string job = c.submitJob(owner, "render", TJob{}, {param("secret", "owner's data")});

  // Another account cannot take the provider's place, whatever names it claims.
  TConn k;
  k.type = 2;
  k.user = "mallory";
  k.password = "mallory-pw";
  k.service = "render";
  k.provider = "p1";
  EXPECT_EQ(c.result(Req("Connect").connectionInfo("connectionInfo", k)), "INSUFFICIENT_PRIVILEGES");
  EXPECT_EQ(c.result(Req("Heartbeat").conn(worker)), "NOERR") << "the real provider stays connected";
  EXPECT_NE(broker.logText().find("provider connect refused: account mallory"), std::string::npos);
  // Nor bind itself: BIND_PROVIDER is an administrator's command.
  std::string mallory = c.connect("mallory", "mallory-pw");
  EXPECT_EQ(c.bindProvider(mallory, "render", "p1", "mallory"), "INSUFFICIENT_PRIVILEGES");
  EXPECT_EQ(c.bindProvider(admin, "render", "p1", "nobody"), "UNKNOWN_USER");
  EXPECT_EQ(c.bindProvider(admin, "render", "p9", "mallory"), "UNKNOWN_PROVIDER");
  EXPECT_EQ(c.bindProvider(admin, "paint", "p1", "mallory"), "UNKNOWN_SERVICE");
  EXPECT_EQ(c.result(Req("AcceptRequests").conn(worker)), "NOERR");
  EXPECT_EQ(stateOf(job), "2");

  // An administrator may serve any provider; binding another account ends
  // the old account's provider connection.
  EXPECT_FALSE(c.connectProvider("admin", kAdminPassword, "render", "p1").empty());
  std::string again = c.connectProvider("worker", "worker-pw", "render", "p1");
  EXPECT_EQ(c.bindProvider(admin, "render", "p1", "mallory"), "NOERR");
  EXPECT_EQ(c.result(Req("Heartbeat").conn(again)), "BAD_CONNECTION_ID");
  k.user = "worker";
  k.password = "worker-pw";
  EXPECT_EQ(c.result(Req("Connect").connectionInfo("connectionInfo", k)), "INSUFFICIENT_PRIVILEGES");
  // Other refusals of a provider connect are logged too.
  k.provider = "p9";
  EXPECT_EQ(c.result(Req("Connect").connectionInfo("connectionInfo", k)), "UNKNOWN_PROVIDER");
  EXPECT_NE(broker.logText().find("provider connect refused: UNKNOWN_PROVIDER for account worker"), std::string::npos);
}

// ---------------------------------------------------------- connections

class SlowClients : public BrokerTest {
 protected:
  // Two workers and the default deadlines (a head within 5 s).
  SlowClients() : BrokerTest({"--threads", "2"}) {}
};

TEST_F(SlowClients, SilentAndDrippingConnectionsHoldNoWorker) {
  // Many more connections than workers, sending nothing or one byte at a time.
  std::vector<std::unique_ptr<RawConnection>> idle;
  for (int i = 0; i < 40; ++i) {
    idle.push_back(std::make_unique<RawConnection>(broker.port()));
    ASSERT_TRUE(idle.back()->ok());
    if (i % 2) idle.back()->send("P");
  }
  // A good client is served meanwhile (the bound is far below what forty
  // connections holding two workers for 5 s each would cost).
  auto t = Clock::now();
  EXPECT_EQ(c.result(Req("Heartbeat").conn(admin)), "NOERR");
  EXPECT_LT(secondsSince(t), 3.0);
  // A head that does not arrive in time ends the connection, however the
  // bytes trickle.
  RawConnection drip(broker.port());
  ASSERT_TRUE(drip.ok());
  std::string head = "POST " + kPath + " HTTP/1.1\r\nHost: x\r\n";
  auto start = Clock::now();
  bool closed = false;
  for (std::size_t i = 0; i < head.size() && !closed; ++i) {
    drip.send(head.substr(i, 1));
    closed = drip.closedWithin(100);
  }
  EXPECT_TRUE(closed || drip.closedWithin(8000));
  EXPECT_LT(secondsSince(start), 9.0);
  EXPECT_TRUE(idle.front()->closedWithin(3000)) << "a silent connection is closed";
}

class FewClients : public BrokerTest {
 protected:
  FewClients()
      : BrokerTest({"--max-clients", "4", "--max-clients-per-address", "4", "--max-pending-bytes", "100000"}) {}
};

TEST_F(FewClients, ANewClientTakesTheIdlestPlaceAndBodiesShareABudget) {
  // Every place is taken by a connection that sends nothing; a good client
  // still gets in, in place of the one that has waited longest.
  std::vector<std::unique_ptr<RawConnection>> idle;
  for (int i = 0; i < 4; ++i) {
    idle.push_back(std::make_unique<RawConnection>(broker.port()));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(c.result(Req("Heartbeat").conn(admin)), "NOERR");
  EXPECT_TRUE(idle.front()->closedWithin(2000)) << "the oldest waiting connection made room";
  idle.clear();
  // A body past what all bodies being received may hold gets 503.
  HttpReply r = httpExchange(broker.port(), customPost(kPath, {kXml}, std::string(300000, ' ')));
  ASSERT_TRUE(r.complete);
  EXPECT_EQ(r.status, 503);
}

// ----------------------------------------------------------------- bodies

std::string envelopeAround(const std::string& inner) {
  return "<?xml version='1.0' encoding='UTF-8' ?>\n<s:Envelope xmlns:s=\"urn:schemas-xmlsoap-org:soap.v1\" "
         "xmlns:ns2=\"urn:schemas-zarq-com:jexbroker\"><s:Body><ns2:HeartbeatRequest>" +
         inner + "</ns2:HeartbeatRequest></s:Body></s:Envelope>";
}

class Bodies : public BrokerTest {
 protected:
  Bodies() : BrokerTest({"--max-body", "4000000"}) {}
  HttpReply send(const std::string& bytes) { return httpExchange(broker.port(), bytes, 30000); }
};

TEST_F(Bodies, HostileDocumentsAreRefusedInTimeLinearInTheirSize) {
  std::string deep, wide = "<a", prefixes = "<a", many;
  for (int i = 0; i < 200000; ++i) deep += "<a>";
  for (int i = 0; i < 200000; ++i) deep += "</a>";
  for (int i = 0; i < 100000; ++i) wide += " a" + std::to_string(i) + "=''";
  wide += "/>";
  for (int i = 0; i < 60000; ++i) prefixes += " xmlns:p" + std::to_string(i) + "='u'";
  prefixes += "/>";
  for (int i = 0; i < 300000; ++i) many += "<a/>";
  struct Case {
    const char* label;
    std::string inner;
  } cases[] = {{"200,000 nested elements", deep},
               {"100,000 attributes", wide},
               {"60,000 namespace prefixes", prefixes},
               {"300,000 elements", many}};
  for (const Case& k : cases) {
    std::string body = envelopeAround(k.inner);
    ASSERT_GT(body.size(), 900000u) << k.label;
    auto t = Clock::now();
    HttpReply r = send(customPost(kPath, {kXml}, body));
    double s = secondsSince(t);
    ASSERT_TRUE(r.complete) << k.label;
    EXPECT_EQ(r.status, 500) << k.label;
    EXPECT_EQ(ReplyDoc(r.body).root().child("s:Body/s:Fault/faultcode").text(), "s:Client") << k.label;
    // A generous bound: the reader takes milliseconds; the old parser took
    // tens of seconds for the first case.
    EXPECT_LT(s, 2.0) << k.label;
  }
}

TEST_F(Bodies, SizeIsCheckedAsTheBodyArrivesChunkedOrNot) {
  std::string head = "POST " + kPath + " HTTP/1.1\r\nHost: x\r\n" + kXml + "\r\nTransfer-Encoding: chunked\r\n\r\n";
  std::string chunk(1 << 20, ' ');
  std::string chunked = head;
  for (int i = 0; i < 5; ++i) {
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", chunk.size());
    chunked += size + chunk + "\r\n";
  }
  chunked += "0\r\n\r\n";
  HttpReply r = send(chunked);
  ASSERT_TRUE(r.complete);
  EXPECT_EQ(r.status, 413);
  // A chunked body within the limit is read.
  std::string env = heartbeat();
  char size[32];
  std::snprintf(size, sizeof size, "%zx\r\n", env.size());
  r = send(head + size + env + "\r\n0\r\n\r\n");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(ReplyDoc(r.body).result(), "BAD_CONNECTION_ID");
}

TEST_F(Bodies, AClientThatExpectsLeaveToSendItsBodyGetsIt) {
  std::string env = heartbeat();
  RawConnection conn(broker.port());
  ASSERT_TRUE(conn.ok());
  ASSERT_TRUE(conn.send("POST " + kPath + " HTTP/1.1\r\nHost: x\r\n" + kXml + "\r\nExpect: 100-continue\r\n" +
                        "Content-Length: " + std::to_string(env.size()) + "\r\n\r\n"));
  HttpReply interim;
  interim.raw = conn.receive(3000, "\r\n\r\n");
  EXPECT_EQ(interim.raw, "HTTP/1.1 100 Continue\r\n\r\n");
  ASSERT_TRUE(conn.send(env));
  HttpReply r;
  r.raw = conn.receive(5000, "</s:Envelope>");
  ASSERT_TRUE(parseReply(r, false));
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(ReplyDoc(r.body).result(), "BAD_CONNECTION_ID");
}

TEST_F(Bodies, ContentLengthMustBeOneNumber) {
  std::string env = heartbeat();
  std::string start = "POST " + kPath + " HTTP/1.1\r\nHost: x\r\n" + kXml + "\r\n";
  struct Case {
    const char* label;
    std::string headers;
    int status;
  } cases[] = {
      {"two different lengths", "Content-Length: " + std::to_string(env.size()) + "\r\nContent-Length: 5\r\n", 400},
      {"a length that is no number", "Content-Length: abc\r\n", 400},
      {"a negative length", "Content-Length: -1\r\n", 400},
      {"the same length twice",
       "Content-Length: " + std::to_string(env.size()) + "\r\nContent-Length: " + std::to_string(env.size()) + "\r\n",
       200},
  };
  for (const Case& k : cases) {
    HttpReply r = send(start + k.headers + "\r\n" + env);
    ASSERT_TRUE(r.complete) << k.label;
    EXPECT_EQ(r.status, k.status) << k.label;
  }
}

// ------------------------------------------------------- files and ids

mode_t modeOf(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

TEST(Files, OwnerOnlyWhateverTheUmaskAndNoUsableIdStored) {
  TempDir dir;
  BrokerConfig config;
  config.db = dir.file("state/store.db");  // the folder does not exist yet
  mode_t old = umask(022);
  BrokerProcess b(dir, config);
  umask(old);
  ASSERT_TRUE(b.started());
  Client c(b);
  std::string admin = c.connect("admin", kAdminPassword);
  ASSERT_EQ(admin.size(), 32u);
  c.addUser(admin, "alice", "alice-pw");
  std::string alice = c.connect("alice", "alice-pw");
  EXPECT_EQ(modeOf(dir.file("state")), 0700u);
  for (const char* f : {"state/store.db", "state/store.db-wal", "state/store.db-shm", "broker.log"})
    EXPECT_EQ(modeOf(dir.file(f)), 0600u) << f;
  for (const char* f : {"state/store.db", "state/store.db-wal", "state/store.db-shm"})
    for (const std::string& id : {admin, alice})
      EXPECT_EQ(readFile(dir.file(f)).find(id), std::string::npos) << "a clear connection id in " << f;
  ASSERT_EQ(b.stop(SIGTERM), 0);
  EXPECT_EQ(readFile(dir.file("state/store.db")).find(admin), std::string::npos);
}

TEST(Files, ADatabaseWithClearIdsIsMigratedAndItsConnectionsKeepWorking) {
  TempDir dir;
  BrokerConfig config;
  config.db = dir.file("store.db");
  std::string id = "0123456789abcdef0123456789abcdef";
  // Turn a file of schema version 2 into what the first version kept: clear
  // ids, no provider accounts, no key; and readable by everyone.
  { std::ofstream(config.db, std::ios::binary) << readFile(JEXBROKER_FIXTURES_DIR "/schema2.db"); }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(config.db.c_str(), &db), SQLITE_OK);
  std::string sql = "DELETE FROM connections WHERE user_name != 'admin'; UPDATE connections SET id = '" + id +
                    "', last_seen_ms = CAST(strftime('%s', 'now') AS INT) * 1000;"
                    "UPDATE meta SET value = '1' WHERE key = 'schema_version';"
                    "DELETE FROM meta WHERE key = 'connection_id_key'; ALTER TABLE providers DROP COLUMN account;";
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
  chmod(config.db.c_str(), 0644);
  ASSERT_NE(readFile(config.db).find(id), std::string::npos);

  BrokerProcess b(dir, config);
  ASSERT_TRUE(b.started());
  Client c(b);
  EXPECT_EQ(c.result(Req("Heartbeat").conn(id)), "NOERR");
  EXPECT_EQ(modeOf(config.db), 0600u);
  for (const char* f : {"store.db", "store.db-wal"})
    EXPECT_EQ(readFile(dir.file(f)).find(id), std::string::npos) << "a clear connection id in " << f;
}

// ------------------------------------------------------------- throttle

class Throttle : public BrokerTest {
 protected:
  std::string tryConnect(const std::string& user, const std::string& password) {
    TConn k;
    k.user = user;
    k.password = password;
    return c.result(Req("Connect").connectionInfo("connectionInfo", k));
  }
};

TEST_F(Throttle, RepeatedFailuresAreDelayedWithoutHoldingUpOthers) {
  c.addUser(admin, "alice", "alice-pw");
  for (int i = 0; i < 4; ++i) EXPECT_EQ(tryConnect("alice", "guess"), "BAD_USER_OR_PASSWORD");
  // The fifth failure locks the account for a second; its reply waits as long.
  auto t = Clock::now();
  EXPECT_EQ(tryConnect("alice", "guess"), "BAD_USER_OR_PASSWORD");
  EXPECT_GE(secondsSince(t), 0.9);
  // While locked, even the right password is not checked.
  std::thread guesser([&] { tryConnect("alice", "guess"); });
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  // The sixth failure holds its reply for 2 s; meanwhile others are served.
  auto held = std::async(std::launch::async, [&] { return tryConnect("alice", "guess"); });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(c.result(Req("Heartbeat").conn(admin)), "NOERR");
  EXPECT_EQ(held.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout)
      << "the held reply had not come back when the other client was served";
  EXPECT_EQ(tryConnect("alice", "alice-pw"), "BAD_USER_OR_PASSWORD");
  EXPECT_EQ(held.get(), "BAD_USER_OR_PASSWORD");
  guesser.join();
  EXPECT_NE(logHolding(broker, " unchecked").find(" unchecked"), std::string::npos);
}

// -------------------------------------------------------------- privacy

class Privacy : public BrokerTest {};

TEST_F(Privacy, ContactDetailsOfOthersGoToAdministratorsOnly) {
  c.addUser(admin, "alice", "alice-pw");
  c.addUser(admin, "bob", "bob-pw");
  std::string alice = c.connect("alice", "alice-pw");
  std::string bob = c.connect("bob", "bob-pw");
  ASSERT_EQ(c.result(Req("SetUserInfo")
                         .conn(bob)
                         .text("userName", "bob")
                         .userInfo("info", TUser{"bob", false, "Bob B", "bob@example.org", "555"})),
            "NOERR");
  ASSERT_EQ(c.result(Req("SetUserInfo")
                         .conn(alice)
                         .text("userName", "alice")
                         .userInfo("info", TUser{"alice", false, "Alice A", "alice@example.org", "556"})),
            "NOERR");
  auto byName = [&](const std::string& conn) {
    std::map<std::string, Node> out;
    for (const Node& n : listEntries(c.call(Req("ListUsersInfo").conn(conn)).member("UsersAsString").doc()))
      out[n.child("iUserName").text()] = n;
    return out;
  };
  auto seenByAlice = byName(alice);
  ASSERT_EQ(seenByAlice.size(), 3u);
  EXPECT_EQ(seenByAlice["bob"].child("iRealName").text(), "");
  EXPECT_EQ(seenByAlice["bob"].child("iEMailAddress").text(), "");
  EXPECT_EQ(seenByAlice["bob"].child("iPhone").text(), "");
  EXPECT_EQ(seenByAlice["alice"].child("iEMailAddress").text(), "alice@example.org") << "one's own record is whole";
  EXPECT_EQ(byName(admin)["bob"].child("iEMailAddress").text(), "bob@example.org");
  EXPECT_EQ(c.result(Req("GetUserInfo").conn(alice).text("userName", "bob")), "INSUFFICIENT_PRIVILEGES");
}

// ---------------------------------------------------------- TLS and IPv6

// A self-signed certificate for localhost, made with the openssl tool.
bool makeCertificate(const TempDir& dir) {
  jextest::Launch openssl(
      "openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days", "1",
                  "-subj", "/CN=localhost", "-keyout", dir.file("key.pem"), "-out", dir.file("cert.pem")});
  openssl.stdoutFile = openssl.stderrFile = "/dev/null";
  return jextest::runToExit(openssl, 60000).status == 0;
}

// One request over TLS with the highest version allowed (0: any); the
// reply, or an empty one when the handshake failed.
HttpReply tlsExchange(int port, const std::string& request, int maxVersion) {
  HttpReply r;
  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  if (maxVersion) SSL_CTX_set_max_proto_version(ctx, maxVersion);
  SSL_CTX_set_security_level(ctx, 0);  // so that TLS 1.1 is offered at all
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  timeval tv{10, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
    SSL* ssl = SSL_new(ctx);
    SSL_set_fd(ssl, fd);
    if (SSL_connect(ssl) == 1) {
      SSL_write(ssl, request.data(), static_cast<int>(request.size()));
      char buf[16384];
      for (;;) {
        int n = SSL_read(ssl, buf, sizeof buf);
        if (n <= 0) {
          r.complete = parseReply(r, true);
          break;
        }
        r.raw.append(buf, static_cast<std::size_t>(n));
        if (parseReply(r, false)) {
          r.complete = true;
          break;
        }
      }
      r.headers.emplace_back("X-Tls-Version", SSL_get_version(ssl));
      SSL_shutdown(ssl);
    }
    SSL_free(ssl);
  }
  close(fd);
  SSL_CTX_free(ctx);
  return r;
}

TEST(Transport, HttpsWithTls12AtLeast) {
  TempDir dir;
  ASSERT_TRUE(makeCertificate(dir));
  BrokerConfig config;
  config.extraArgs = {"--tls-cert", dir.file("cert.pem"), "--tls-key", dir.file("key.pem")};
  BrokerProcess b(dir, config);
  ASSERT_TRUE(b.started());
  std::string request = libraryPost(b.port(), kPath, "Heartbeat", heartbeat());
  HttpReply r = tlsExchange(b.port(), request, 0);
  ASSERT_TRUE(r.complete);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(ReplyDoc(r.body).result(), "BAD_CONNECTION_ID");
  EXPECT_EQ(r.header("X-Tls-Version").rfind("TLSv1.", 0), 0u);
  EXPECT_FALSE(tlsExchange(b.port(), request, TLS1_1_VERSION).complete) << "TLS 1.1 is refused";
  // Plain HTTP on the TLS port gets no reply.
  EXPECT_NE(httpExchange(b.port(), request, 3000).status, 200);
  EXPECT_NE(b.logText().find("listening on https://"), std::string::npos);
}

TEST(Transport, StartsWithAMissingOrWrongKeyFail) {
  TempDir dir;
  ASSERT_TRUE(makeCertificate(dir));
  EXPECT_EQ(runBrokerToExit(dir, {"--port", "0", "--db", ":memory:", "--tls-cert", dir.file("cert.pem")}, 15000,
                            std::string("pw")),
            2);
  EXPECT_EQ(runBrokerToExit(dir,
                            {"--port", "0", "--db", ":memory:", "--tls-cert", dir.file("cert.pem"), "--tls-key",
                             dir.file("missing.pem")},
                            15000, std::string("pw")),
            2);
}

TEST(Transport, ListensOnIpv6Loopback) {
  TempDir dir;
  BrokerConfig config;
  config.extraArgs = {"--listen", "::1"};
  BrokerProcess b(dir, config);
  ASSERT_TRUE(b.started());
  HttpReply r = httpExchange("::1", b.port(), libraryPost(b.port(), kPath, "Heartbeat", heartbeat()));
  ASSERT_TRUE(r.complete);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(ReplyDoc(r.body).result(), "BAD_CONNECTION_ID");
  EXPECT_NE(logHolding(b, "peer=[::1]:").find("peer=[::1]:"), std::string::npos);
}

}  // namespace
