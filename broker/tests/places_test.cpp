// Places and bytes that no one client can hold: connections held by the
// login throttle, trickling or stalled bodies, unread replies, and one
// account's broker connections, each against a good client from another
// address. Hostile connections come from other loopback addresses
// (127.0.0.2 and up), so that the per-address caps apply to them alone.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "BrokerTest.h"

using namespace jexbroker;
using Clock = std::chrono::steady_clock;

namespace {

const std::string kPath = BrokerProcess::servletPath();
const char kXml[] = "Content-Type: text/xml; charset=UTF-8";

// A socket from 127.0.0.{host} to the broker; receiveBuffer > 0 shrinks the
// socket's receive buffer first (a reader that lets little pile up).
int connectFrom(int host, int port, int receiveBuffer = 0) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  if (receiveBuffer > 0) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
  sockaddr_in from{};
  from.sin_family = AF_INET;
  from.sin_addr.s_addr = htonl(0x7f000000u + static_cast<uint32_t>(host));
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
      connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Connections from hosts 127.0.0.{first}.. (perHost each), driven by one
// thread. Each sends its request: whole, or at bytesPerSecond, or only its
// first stallAfter bytes; with repeat, it sends the request again as soon as
// a reply has come (keep-alive). The broker's closing of one is counted.
class Swarm {
 public:
  struct Plan {
    std::string request;
    std::size_t bytesPerSecond = 0;  // 0: at once
    std::size_t stallAfter = 0;      // 0: the whole request
    bool repeat = false;
  };
  Swarm(int port, int first, int hosts, int perHost, Plan plan) : plan_(std::move(plan)) {
    for (int h = 0; h < hosts; ++h)
      for (int i = 0; i < perHost; ++i) conns_.push_back(Conn{connectFrom(first + h, port)});
    thread_ = std::thread([this] { run(); });
  }
  ~Swarm() {
    stop_ = true;
    thread_.join();
    for (Conn& c : conns_)
      if (c.fd >= 0) close(c.fd);
  }
  int size() const { return static_cast<int>(conns_.size()); }
  int closedByBroker() const { return closed_; }
  long replies() const { return replies_; }
  // Waits (bounded) until every connection has sent what it sends before
  // it stalls (its whole request when it does not stall).
  bool allSent(int timeoutMs) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    const std::size_t wanted = plan_.stallAfter > 0 ? plan_.stallAfter : plan_.request.size();
    while (Clock::now() < deadline) {
      {
        std::lock_guard<std::mutex> lock(m_);
        int n = 0;
        for (const Conn& c : conns_)
          if (c.fd >= 0 && c.sent >= wanted) ++n;
        if (n == size()) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  // Waits (bounded) until every connection has sent its request and waited
  // at least ms for its reply, all at once.
  bool allWaitingFor(int ms, int timeoutMs) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < deadline) {
      {
        std::lock_guard<std::mutex> lock(m_);
        int n = 0;
        for (const Conn& c : conns_)
          if (c.fd >= 0 && c.sent == plan_.request.size() && Clock::now() - c.sentAt >= std::chrono::milliseconds(ms))
            ++n;
        if (n == size()) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

 private:
  struct Conn {
    explicit Conn(int f) : fd(f) {}
    int fd;
    std::size_t sent = 0;
    Clock::time_point start = Clock::now(), sentAt;
    HttpReply reply;
  };

  void run() {
    char buf[65536];
    while (!stop_) {
      std::vector<pollfd> fds;
      for (Conn& c : conns_) fds.push_back(pollfd{c.fd, POLLIN, 0});
      poll(fds.data(), fds.size(), 20);
      std::lock_guard<std::mutex> lock(m_);
      for (std::size_t i = 0; i < conns_.size(); ++i) {
        Conn& c = conns_[i];
        if (c.fd < 0) continue;
        if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
          ssize_t n = recv(c.fd, buf, sizeof buf, MSG_DONTWAIT);
          if (n == 0 || (n < 0 && errno != EAGAIN)) {
            close(c.fd);
            c.fd = -1;
            ++closed_;
            continue;
          }
          if (n > 0) c.reply.raw.append(buf, static_cast<std::size_t>(n));
          if (parseReply(c.reply, false)) {
            ++replies_;
            c.reply = HttpReply{};
            if (plan_.repeat) c.sent = 0, c.start = Clock::now();
          }
        }
        send(c);
      }
    }
  }

  void send(Conn& c) {
    std::size_t goal = plan_.request.size();
    if (plan_.stallAfter) goal = std::min(goal, plan_.stallAfter);
    if (plan_.bytesPerSecond) {
      double seconds = std::chrono::duration<double>(Clock::now() - c.start).count();
      goal = std::min(goal, static_cast<std::size_t>(seconds * static_cast<double>(plan_.bytesPerSecond)) + 1);
    }
    while (c.sent < goal) {
      ssize_t n = ::send(c.fd, plan_.request.data() + c.sent, goal - c.sent, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n <= 0) return;
      c.sent += static_cast<std::size_t>(n);
      if (c.sent == plan_.request.size()) c.sentAt = Clock::now();
    }
  }

  Plan plan_;
  std::vector<Conn> conns_;
  std::mutex m_;
  std::atomic<bool> stop_{false};
  std::atomic<int> closed_{0};
  std::atomic<long> replies_{0};
  std::thread thread_;
};

std::string connectRequest(const Client& c, const std::string& user, const std::string& password) {
  TConn k;
  k.user = user;
  k.password = password;
  return c.bytes(Req("Connect").connectionInfo("connectionInfo", k));
}

std::string bodyPost(std::size_t size) { return customPost(kPath, {kXml}, std::string(size, ' ')); }

// ------------------------------------------------------------- places

class Places : public BrokerTest {
 protected:
  // 16 places, 4 for each address.
  Places() : BrokerTest({"--max-clients", "16", "--min-rate", "1000"}) {}
};

TEST_F(Places, RepliesHeldByTheThrottleGiveWayToOtherClients) {
  c.addUser(admin, "victim", "victim-pw");
  c.addUser(admin, "bob", "bob-pw");
  // Four addresses keep every place busy with wrong passwords for one
  // account, each sent again over keep-alive as soon as its held reply comes.
  Swarm held(broker.port(), 2, 4, 4, {connectRequest(c, "victim", "wrong"), 0, 0, true});
  ASSERT_TRUE(held.allWaitingFor(300, 30000)) << "the throttle held every place";
  // The administrator and another user still log in, in the place of one
  // of them.
  auto t = Clock::now();
  EXPECT_FALSE(c.connect("admin", kAdminPassword).empty());
  EXPECT_FALSE(c.connect("bob", "bob-pw").empty());
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - t).count(), 10.0);
  EXPECT_GE(held.closedByBroker(), 1);
}

TEST_F(Places, OneAddressHoldsItsShareOfPlacesAndTricklingBodiesGiveWay) {
  // One address asks for every place: it keeps four.
  std::string head = "POST " + kPath + " HTTP/1.1\r\nHost: x\r\n" + kXml + "\r\nContent-Length: 65536\r\n\r\n";
  std::string trickle = head + std::string(65536, ' ');
  {
    Swarm greedy(broker.port(), 2, 1, 16, {trickle, 1500, 0, false});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(greedy.closedByBroker(), 12);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the broker sees them go
  // Bodies trickling just above --min-rate from four addresses fill every
  // place; a good client's request takes the place of one.
  Swarm slow(broker.port(), 2, 4, 4, {trickle, 1500, 0, false});
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_EQ(slow.closedByBroker(), 0) << "bodies above --min-rate are not cut off";
  EXPECT_EQ(c.result(Req("Heartbeat").conn(admin)), "NOERR");
  EXPECT_GE(slow.closedByBroker(), 1);
}

// ------------------------------------------------------------- budgets

class Budgets : public BrokerTest {
 protected:
  // 16 MB for bodies and replies in flight, 4 MB for each address; a body
  // or reply is timed from 1 s after it starts.
  Budgets() : BrokerTest({"--max-pending-bytes", "16000000", "--request-timeout", "1", "--min-rate", "4096"}) {}

  // The log once it holds text n times, 20 s at most.
  std::string logHolding(const std::string& text, int n) {
    auto deadline = Clock::now() + std::chrono::seconds(20);
    std::string log;
    for (;;) {
      log = broker.logText();
      int seen = 0;
      for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++seen;
      if (seen >= n || Clock::now() > deadline) return log;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
};

TEST_F(Budgets, ABodyThatStallsIsClosedAndOneAddressHoldsAQuarter) {
  // A body from one address sent 3.9 MB fast, then stalled.
  std::string big = bodyPost(8000000);
  Swarm first(broker.port(), 2, 1, 1, {big, 0, 3900000, false});
  // Sent, and given the time to be read (a sanitizer's broker reads slowly),
  // before the address's other bodies start: else one of their pieces could
  // come first and the stalled body be the one refused.
  ASSERT_TRUE(first.allSent(10000));
  auto stalledAt = Clock::now();
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  // The address's other bodies would pass its quarter: 503, closed.
  Swarm more(broker.port(), 2, 1, 3, {big, 0, 3900000, false});
  auto t = Clock::now();
  while (more.closedByBroker() < 3 && Clock::now() - t < std::chrono::seconds(10))
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(more.closedByBroker(), 3);
  // Other addresses' bodies still fit.
  HttpReply r = httpExchange(broker.port(), bodyPost(3900000));
  ASSERT_TRUE(r.complete);
  EXPECT_NE(r.status, 503);
  // What was sent fast earns no time: the stalled body is closed after the
  // grace and the window, not after 3.9 MB at --min-rate (16 minutes).
  EXPECT_EQ(first.closedByBroker(), 0);
  while (first.closedByBroker() < 1 && Clock::now() - stalledAt < std::chrono::seconds(20))
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(first.closedByBroker(), 1);
}

TEST_F(Budgets, RepliesLeftUnreadCountAgainstTheBudgetAndAreClosed) {
  // Users whose list is some 9 MB.
  for (int i = 0; i < 48; ++i) {
    std::string name = "user" + std::to_string(i);
    c.addUser(admin, name, "pw");
    std::string filler(64000, 'a' + static_cast<char>(i % 26));
    ASSERT_EQ(c.result(Req("SetUserInfo")
                           .conn(admin)
                           .text("userName", name)
                           .userInfo("info", TUser{name, false, filler, filler, filler})),
              "NOERR");
  }
  std::string list = c.bytes(Req("ListUsersInfo").conn(admin));
  // Three requests from one address that never read their replies: the
  // first reply goes out (an address that holds nothing may take more than
  // its quarter), the others would pass the quarter and get 503.
  std::vector<int> fds;
  for (int i = 0; i < 3; ++i) {
    fds.push_back(connectFrom(2, broker.port(), 4096));
    ASSERT_GE(fds.back(), 0);
    ASSERT_EQ(send(fds.back(), list.data(), list.size(), MSG_NOSIGNAL), static_cast<ssize_t>(list.size()));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  std::string log = logHolding("method=ListUsersInfo result=\"NOERR\" status=503", 2);
  EXPECT_NE(log.find("method=ListUsersInfo result=\"NOERR\" status=503"), std::string::npos) << log;
  // The reply left unread ends by its progress (its log line), not after
  // 9 MB at --min-rate (37 minutes).
  log = logHolding("method=ListUsersInfo result=\"NOERR\" status=200", 1);
  EXPECT_NE(log.find("method=ListUsersInfo result=\"NOERR\" status=200"), std::string::npos) << log;
  for (int fd : fds) close(fd);
}

// ------------------------------------------------------------- workers

// Sends bytes from 127.0.0.{host} and reads the reply (bounded).
HttpReply exchangeFrom(int host, int port, const std::string& bytes) {
  HttpReply r;
  int fd = connectFrom(host, port);
  if (fd < 0) return r;
  if (send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size())) {
    auto deadline = Clock::now() + std::chrono::seconds(30);
    char buf[4096];
    while (!r.complete && Clock::now() < deadline) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      ssize_t n = recv(fd, buf, sizeof buf, 0);
      if (n > 0) r.raw.append(buf, static_cast<std::size_t>(n));
      r.complete = parseReply(r, n <= 0);
      if (n <= 0) break;
    }
  }
  close(fd);
  return r;
}

class Workers : public BrokerTest {
 protected:
  // One worker, and real (slow) password hashing.
  Workers() : BrokerTest({"--threads", "1", "--pwhash", "interactive"}) {}
};

TEST_F(Workers, PasswordChecksLeaveTheWorkersToOtherRequests) {
  // Eight logins from eight addresses arrive first; a Heartbeat sent after
  // them is answered before the last of them, however long their hashing
  // takes (it runs on threads of its own, not on the one worker).
  std::atomic<int> done{0};
  std::vector<std::thread> logins;
  for (int i = 0; i < 8; ++i)
    logins.emplace_back([&, i] {
      exchangeFrom(2 + i, broker.port(), connectRequest(c, "nobody" + std::to_string(i), "guess"));
      ++done;
    });
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(c.result(Req("Heartbeat").conn(admin)), "NOERR");
  int before = done;
  for (auto& t : logins) t.join();
  EXPECT_LT(before, 8) << "the Heartbeat waited for every password check";
}

// ------------------------------------------------------------ accounts

class AccountConnections : public BrokerTest {
 protected:
  AccountConnections() : BrokerTest({"--max-connections", "6", "--max-connections-per-user", "3"}) {}
};

TEST_F(AccountConnections, OneAccountHoldsItsShareOfConnectionsAndAdministratorsAlwaysGetIn) {
  c.addUser(admin, "bob", "bob-pw");
  c.addUser(admin, "carol", "carol-pw");
  TConn bob;
  bob.user = "bob";
  bob.password = "bob-pw";
  for (int i = 0; i < 3; ++i) c.connect("bob", "bob-pw");
  EXPECT_EQ(c.result(Req("Connect").connectionInfo("connectionInfo", bob)), "TOO_MANY_CONNECTIONS");
  // The administrator's connection and bob's and carol's fill the six.
  c.connect("carol", "carol-pw");
  c.connect("carol", "carol-pw");
  TConn carol = bob;
  carol.user = "carol";
  carol.password = "carol-pw";
  EXPECT_EQ(c.result(Req("Connect").connectionInfo("connectionInfo", carol)), "TOO_MANY_CONNECTIONS");
  // An administrator is held to neither cap.
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(c.connect("admin", kAdminPassword).empty());
}

}  // namespace
