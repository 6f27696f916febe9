#include "Attacks.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include "ClientSupport.h"
#include "Hostile.h"
#include "Verify.h"

namespace jexbroker {

namespace {

using SteadyClock = std::chrono::steady_clock;

// A socket from 127.0.0.{host} to the broker, connecting in the background;
// receiveBuffer > 0 shrinks its receive buffer first.
int openFrom(int host, int port, int receiveBuffer = 0) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  if (receiveBuffer > 0) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
  sockaddr_in from{};
  from.sin_family = AF_INET;
  from.sin_addr.s_addr = htonl(0x7f000000u + static_cast<uint32_t>(host));
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) {
    close(fd);
    return -1;
  }
  connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
  return fd;
}

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// The length of a complete HTTP message at the start of bytes (head and a
// Content-Length body), or 0 while it is incomplete.
std::size_t messageLength(const std::string& bytes) {
  std::size_t end = bytes.find("\r\n\r\n");
  if (end == std::string::npos) return 0;
  std::string head = lower(bytes.substr(0, end));
  std::size_t at = head.find("\r\ncontent-length:");
  std::size_t body = at == std::string::npos ? 0 : std::stoul(head.substr(at + 17));
  return bytes.size() >= end + 4 + body ? end + 4 + body : 0;
}

int statusOf(const std::string& bytes) {
  return bytes.size() >= 12 && bytes.rfind("HTTP/1.", 0) == 0 ? std::atoi(bytes.c_str() + 9) : 0;
}

// The bytes the client library sends for one call: a listener on a free
// loopback port takes one request and closes without a reply.
std::string captureRequest(const std::function<void(BrokerProxy&)>& call) {
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener, 4) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    if (listener >= 0) close(listener);
    return std::string();
  }
  std::string bytes;
  std::thread taker([&] {
    pollfd p{listener, POLLIN, 0};
    if (poll(&p, 1, 10000) <= 0) return;
    int fd = accept(listener, nullptr, nullptr);
    if (fd < 0) return;
    char buf[65536];
    while (messageLength(bytes) == 0) {
      pollfd q{fd, POLLIN, 0};
      if (poll(&q, 1, 10000) <= 0) break;
      ssize_t n = recv(fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      bytes.append(buf, static_cast<std::size_t>(n));
    }
    close(fd);
  });
  {
    const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + kServletPath;
    BrokerProxy proxy(url.c_str());
    call(proxy);
  }
  taker.join();
  close(listener);
  return bytes.substr(0, messageLength(bytes));
}

// Connections from hosts 127.0.0.{first}.. (perHost each), driven by one
// thread. Each sends its request whole, or at bytesPerSecond, or only its
// first stallAfter bytes; with repeat it sends it again once the reply has
// come (keep-alive); with reopen, a connection the broker closed is opened
// again after a tenth of a second. With read off, replies stay unread.
class Swarm {
 public:
  struct Plan {
    std::string request;
    std::size_t bytesPerSecond = 0;  // 0: at once
    std::size_t stallAfter = 0;      // 0: the whole request
    bool repeat = false;
    bool reopen = false;
    bool read = true;
    int receiveBuffer = 0;
  };
  Swarm(int port, int first, int hosts, int perHost, Plan plan) : port_(port), plan_(std::move(plan)) {
    for (int h = 0; h < hosts; ++h)
      for (int i = 0; i < perHost; ++i) conns_.emplace_back(first + h);
    for (Conn& c : conns_) open(c);
    thread_ = std::thread([this] { run(); });
  }
  ~Swarm() { stop(); }
  void stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    for (Conn& c : conns_)
      if (c.fd >= 0) close(c.fd), c.fd = -1;
  }
  int size() const { return static_cast<int>(conns_.size()); }
  long closedByBroker() const { return closed_; }
  long replies() const { return replies_; }
  long refused() const { return refused_; }  // replies with status 503

 private:
  struct Conn {
    explicit Conn(int h) : host(h) {}
    int host;
    int fd = -1;
    std::size_t sent = 0;
    SteadyClock::time_point start, reopenAt;
    std::string got;
  };

  void open(Conn& c) {
    c.fd = openFrom(c.host, port_, plan_.receiveBuffer);
    c.sent = 0;
    c.got.clear();
    c.start = SteadyClock::now();
  }

  void run() {
    std::vector<char> buf(1 << 16);
    std::vector<pollfd> fds;
    while (!stop_) {
      fds.clear();
      for (Conn& c : conns_) fds.push_back(pollfd{c.fd, static_cast<short>(plan_.read ? POLLIN : 0), 0});
      poll(fds.data(), fds.size(), 20);
      const auto now = SteadyClock::now();
      for (std::size_t i = 0; i < conns_.size(); ++i) {
        Conn& c = conns_[i];
        if (c.fd < 0) {
          if (plan_.reopen && now >= c.reopenAt) open(c);
          continue;
        }
        if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
          ssize_t n = recv(c.fd, buf.data(), buf.size(), MSG_DONTWAIT);
          if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
            if (statusOf(c.got) == 503) ++refused_;
            close(c.fd);
            c.fd = -1;
            c.reopenAt = now + std::chrono::milliseconds(100);
            ++closed_;
            continue;
          }
          if (n > 0) c.got.append(buf.data(), static_cast<std::size_t>(n));
          if (std::size_t len = messageLength(c.got)) {
            ++replies_;
            if (statusOf(c.got) == 503) ++refused_;
            c.got.erase(0, len);
            if (plan_.repeat) c.sent = 0, c.start = now;
          }
        }
        send(c, now);
      }
    }
  }

  void send(Conn& c, SteadyClock::time_point now) {
    std::size_t goal = plan_.request.size();
    if (plan_.stallAfter) goal = std::min(goal, plan_.stallAfter);
    if (plan_.bytesPerSecond) {
      double seconds = std::chrono::duration<double>(now - c.start).count();
      goal = std::min(goal, static_cast<std::size_t>(seconds * static_cast<double>(plan_.bytesPerSecond)) + 1);
    }
    while (c.sent < goal) {
      ssize_t n = ::send(c.fd, plan_.request.data() + c.sent, goal - c.sent, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n <= 0) return;
      c.sent += static_cast<std::size_t>(n);
    }
  }

  int port_;
  Plan plan_;
  std::vector<Conn> conns_;
  std::atomic<bool> stop_{false};
  std::atomic<long> closed_{0}, replies_{0}, refused_{0};
  std::thread thread_;
};

ConnectionInfo userInfo(const std::string& user, const std::string& password) {
  ConnectionInfo info;
  info.setType(ConnectionInfo::USER);
  info.setUserName(JexString(user.c_str()));
  info.setPassword(Password(JexString(password.c_str())));
  info.setApplication(JexString("jexbroker_load"));
  return info;
}

std::string connectResult(const std::string& url, const std::string& user, const std::string& password) {
  BrokerProxy proxy(url.c_str());
  ConnectionID id;
  ConnectionInfo info = userInfo(user, password);
  return code(proxy.Connect(&id, info));
}

bool addUser(BrokerProxy& broker, ConnectionID& admin, const std::string& name, const std::string& filler = "") {
  JexString user(name.c_str());
  Password password{JexString(kPassword)};
  UserInfo info;
  if (!(broker.AddUser(admin, user, password, info) == JexResult::errNone)) return false;
  if (filler.empty()) return true;
  UserInfo big;
  big.setUserName(user);
  big.setRealName(JexString(filler.c_str()));
  big.setEMailAddress(JexString(filler.c_str()));
  big.setPhone(JexString(filler.c_str()));
  return broker.SetUserInfo(admin, user, big) == JexResult::errNone;
}

// The broker's resident memory in MB, or -1.
double residentMb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  return -1;
}

// Lines of the broker's log that hold text.
long logLinesWith(const std::string& dir, const std::string& text) {
  std::ifstream in(dir + "/broker.log");
  std::string line;
  long n = 0;
  while (std::getline(in, line))
    if (line.find(text) != std::string::npos) ++n;
  return n;
}

const char* verdict(bool met) { return met ? "met" : "missed"; }

int holdSlots(int seconds, BrokerRun& broker) {
  const std::string url = broker.url();
  {
    BrokerProxy proxy(url.c_str());
    ConnectionID admin;
    if (!connectAdmin(proxy, admin) || !addUser(proxy, admin, "victim") || !addUser(proxy, admin, "bob")) return 1;
  }
  std::string guess = captureRequest([](BrokerProxy& p) {
    ConnectionID id;
    ConnectionInfo info = userInfo("victim", "wrong");
    p.Connect(&id, info);
  });
  if (guess.empty()) return 1;
  // 5 addresses x 16 connections for 64 places, 16 for each address.
  Swarm held(broker.port(), 2, 5, 16, {guess, 0, 0, true, true, true, 0});
  sleepMs(2000);
  HeartbeatProbe probe(url, 20);  // its administrator Connect is under attack too
  sleepMs(seconds * 1000);
  const std::string bob = connectResult(url, "bob", kPassword);
  probe.stop();
  held.stop();
  const bool met = probe.p99() <= 1000 && probe.failed() == 0 && bob == "NOERR";
  std::printf(
      "hold-slots: %d connections from 5 addresses sent wrong passwords over keep-alive for %d s (64 places, 16 "
      "for each address): %ld replies, %ld connections closed to make room; another user's Connect: %s; good "
      "client: %s; goal p99 <= 1000 ms, none failed: %s\n",
      held.size(), seconds, held.replies(), held.closedByBroker(), bob.c_str(), probe.summary().c_str(), verdict(met));
  return met ? 0 : 1;
}

int slowBodies(int seconds, BrokerRun& broker) {
  const std::string url = broker.url();
  const std::string head = std::string("POST ") + kServletPath + " HTTP/1.1\r\nHost: x\r\nContent-Type: text/xml\r\n";
  const std::string small = head + "Content-Length: 65536\r\n\r\n" + std::string(65536, ' ');
  const std::string big = head + "Content-Length: 16000000\r\n\r\n" + std::string(16000000, ' ');
  // One address asks for all 64 places and more bytes than the budget
  // holds: half its connections trickle 64 KiB bodies at 5,120 B/s
  // (--min-rate 4,096), half send 3 MB fast and stall; each one closed is
  // opened again. It keeps what it may: 16 places, a quarter of the bytes.
  Swarm trickle(broker.port(), 2, 1, 32, {small, 5120, 0, false, true, true, 0});
  Swarm stall(broker.port(), 2, 1, 32, {big, 0, 3000000, false, true, true, 0});
  sleepMs(1000);
  HeartbeatProbe probe(url, 20);
  // The good client's bodies of 1 MB (not a request the broker can read:
  // any answer but 503 shows that the budget had room).
  const std::string goodBody = head + "Content-Length: 1000000\r\n\r\n" + std::string(1000000, ' ');
  long bodies = 0, refused = 0;
  const std::int64_t end = nowMs() + seconds * 1000LL;
  while (nowMs() < end) {
    int fd = openFrom(1, broker.port());
    if (fd >= 0) {
      std::string got;
      std::size_t sent = 0;
      const std::int64_t giveUp = nowMs() + 10000;
      char buf[4096];
      while (nowMs() < giveUp) {
        pollfd p{fd, static_cast<short>(POLLIN | (sent < goodBody.size() ? POLLOUT : 0)), 0};
        poll(&p, 1, 50);
        if (sent < goodBody.size() && (p.revents & POLLOUT)) {
          ssize_t n = ::send(fd, goodBody.data() + sent, goodBody.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
          if (n > 0) sent += static_cast<std::size_t>(n);
        }
        if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
          ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
          if (n > 0) got.append(buf, static_cast<std::size_t>(n));
          if (n == 0 || (n < 0 && errno != EAGAIN) || got.find("\r\n\r\n") != std::string::npos) break;
        }
      }
      close(fd);
      ++bodies;
      if (statusOf(got) == 503 || statusOf(got) == 0) ++refused;
    }
    sleepMs(250);
  }
  probe.stop();
  trickle.stop();
  stall.stop();
  const bool met = probe.p99() <= 1000 && probe.failed() == 0 && refused == 0;
  std::printf(
      "slow-bodies: one address kept 64 connections for %d s (64 places, 16 for each address, 32 MiB of "
      "bytes): 32 trickling 64 KiB bodies at 5,120 B/s (%ld closed), 32 sending 3 MB fast then stalling (%ld "
      "closed, %ld of them refused with 503); good client: %s; its 1 MB bodies: %ld sent, %ld refused or "
      "unanswered; goal p99 <= 1000 ms, none failed or refused: %s\n",
      seconds, trickle.closedByBroker(), stall.closedByBroker(), stall.refused(), probe.summary().c_str(), bodies,
      refused, verdict(met));
  return met ? 0 : 1;
}

int unreadReplies(int count, BrokerRun& broker, const std::string& dir) {
  const std::string url = broker.url();
  std::string list;
  {
    // 130 users with 192 KB of contact details: a list of some 25 MB.
    BrokerProxy proxy(url.c_str());
    ConnectionID admin;
    if (!connectAdmin(proxy, admin)) return 1;
    for (int i = 0; i < 130; ++i)
      if (!addUser(proxy, admin, "big" + std::to_string(i), std::string(64000, static_cast<char>('a' + i % 26))))
        return 1;
    // Once read whole, so that what a list costs to build is in the baseline.
    std::vector<BaseConstruct*>* users = JexList::getNewOUTVector();
    const bool listed = proxy.ListUsersInfo(admin, users) == JexResult::errNone;
    JexList::deleteOUTVector(users, "UserInfo");
    if (!listed) return 1;
    list = captureRequest([&](BrokerProxy& p) {
      std::vector<BaseConstruct*>* ignored = JexList::getNewOUTVector();
      p.ListUsersInfo(admin, ignored);
      JexList::deleteOUTVector(ignored, "UserInfo");
    });
  }
  if (list.empty()) return 1;
  sleepMs(1000);
  const long before = logLinesWith(dir, "method=ListUsersInfo");
  const double base = residentMb(broker.pid());
  double peak = base;
  const std::int64_t start = nowMs();
  Swarm unread(broker.port(), 2, 1, count, {list, 0, 0, false, false, false, 4096});
  // Every request ends with a log line once its reply is written, refused
  // or cut off. What the broker holds for the unread replies is its size
  // once the lists have been built (no new line for 500 ms) while some are
  // still open; building them costs more for a moment, the peak.
  std::int64_t endedAt = 0, changedAt = start;
  long lines = 0;
  double held = base;
  while (nowMs() - start < 60000) {
    const double rss = residentMb(broker.pid());
    peak = std::max(peak, rss);
    const long now = logLinesWith(dir, "method=ListUsersInfo") - before;
    if (now != lines) lines = now, changedAt = nowMs();
    if (lines >= count) {
      endedAt = nowMs();
      break;
    }
    if (lines > 0 && nowMs() - changedAt >= 500) held = std::max(held, rss);
    sleepMs(100);
  }
  if (endedAt == 0) held = std::max(held, residentMb(broker.pid()));  // what it still holds
  const long refused = logLinesWith(dir, "method=ListUsersInfo result=\"NOERR\" status=503");
  unread.stop();
#ifdef JEXBROKER_LOAD_SANITIZED
  const bool judged = false;
#else
  const bool judged = true;
#endif
  const bool met = (!judged || held - base <= 64) && endedAt != 0;
  std::printf(
      "unread-replies: %d connections from one address asked for a 25 MB list and read nothing: %ld ended (%ld "
      "refused with 503, the others cut off unread) in %.1f s; broker resident memory %.0f MB before, %.0f MB "
      "while the unread replies were held (growth %.0f MB), %.0f MB at the peak of building the lists (growth %.0f "
      "MB); goal held growth <= 64 MB%s, all ended within 60 s: %s\n",
      count, lines, refused, ((endedAt ? endedAt : nowMs()) - start) / 1000.0, base, held, held - base, peak,
      peak - base, judged ? "" : " (not judged under a sanitizer)", verdict(met));
  return met ? 0 : 1;
}

int manyLogins(int count, BrokerRun& broker) {
  const std::string url = broker.url();
  {
    BrokerProxy proxy(url.c_str());
    ConnectionID admin;
    if (!connectAdmin(proxy, admin) || !addUser(proxy, admin, "many")) return 1;
  }
  long ok = 0, tooMany = 0, other = 0;
  const std::int64_t start = nowMs();
  {
    BrokerProxy proxy(url.c_str());
    for (int i = 0; i < count; ++i) {
      ConnectionID id;
      ConnectionInfo info = userInfo("many", kPassword);
      std::string r = code(proxy.Connect(&id, info));
      if (r == "NOERR")
        ++ok;
      else if (r == "TOO_MANY_CONNECTIONS")
        ++tooMany;
      else
        ++other;
    }
  }
  const double took = (nowMs() - start) / 1000.0;
  const std::string admin = connectResult(url, "admin", kAdminPassword);
  const bool met = admin == "NOERR" && ok == 64;
  std::printf(
      "many-logins: %d Connects of one account in %.1f s: %ld NOERR, %ld TOO_MANY_CONNECTIONS, %ld other; the "
      "administrator's Connect then: %s; goal 64 NOERR (the cap) and NOERR for the administrator: %s\n",
      count, took, ok, tooMany, other, admin.c_str(), verdict(met));
  return met ? 0 : 1;
}

}  // namespace

bool isAttack(const std::string& name) {
  return name == "hold-slots" || name == "slow-bodies" || name == "unread-replies" || name == "many-logins";
}

std::vector<std::string> attackBrokerArgs(const std::string& name) {
  if (name == "hold-slots") return {"--max-clients", "64"};
  if (name == "slow-bodies") return {"--max-clients", "64", "--max-pending-bytes", "33554432"};
  return {};
}

int runAttack(const std::string& name, int amount, BrokerRun& broker, const std::string& dir, bool keep) {
  int result = 1;
  if (name == "hold-slots")
    result = holdSlots(amount, broker);
  else if (name == "slow-bodies")
    result = slowBodies(amount, broker);
  else if (name == "unread-replies")
    result = unreadReplies(amount, broker, dir);
  else if (name == "many-logins")
    result = manyLogins(amount, broker);
  const int stopped = broker.stop();
  if (stopped != 0 || broker.sanitizerReport()) {
    std::printf("%s: FAIL the broker's exit status was %d or it reported a sanitizer error; files in %s\n",
                name.c_str(), stopped, dir.c_str());
    return 1;
  }
  if (result != 0) {
    std::printf("%s: FAIL; the run's files are in %s\n", name.c_str(), dir.c_str());
    return 1;
  }
  std::printf("%s: PASS\n", name.c_str());
  if (!keep) std::filesystem::remove_all(dir);
  return 0;
}

}  // namespace jexbroker
