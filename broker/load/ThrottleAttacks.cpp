#include "ThrottleAttacks.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#include "Hostile.h"
#include "Load.h"
#include "Verify.h"
#include "jex/JexClientLib.h"

namespace jexbroker {

namespace {

using Steady = std::chrono::steady_clock;

double msSince(Steady::time_point t) { return std::chrono::duration<double, std::milli>(Steady::now() - t).count(); }

const char kInventedId[] = "00000000000000000000000000000000";

int listenOnLoopback(int& port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 1) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    if (fd >= 0) close(fd);
    return -1;
  }
  port = ntohs(a.sin_port);
  return fd;
}

// Reads an HTTP message (head and a Content-Length body) from fd; false when
// the connection ends, timeoutMs pass or *stop is set first.
bool readMessage(int fd, std::string& got, int timeoutMs, const std::atomic<bool>* stop = nullptr) {
  const auto deadline = Steady::now() + std::chrono::milliseconds(timeoutMs);
  char buf[65536];
  while (Steady::now() < deadline && !(stop && *stop)) {
    std::size_t head = got.find("\r\n\r\n");
    if (head != std::string::npos) {
      std::string lower(got, 0, head);
      std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char ch) { return std::tolower(ch); });
      std::size_t at = lower.find("content-length:");
      std::size_t length = at == std::string::npos ? 0 : std::stoul(lower.substr(at + 15));
      if (got.size() >= head + 4 + length) {
        got.resize(head + 4 + length);
        return true;
      }
    }
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return false;
    got.append(buf, static_cast<std::size_t>(n));
  }
  return false;
}

// The request bytes the library sends for one call, caught by a listener of
// our own that answers nothing.
std::string capture(const std::function<void(BrokerProxy&)>& call) {
  int port = 0;
  int lfd = listenOnLoopback(port);
  if (lfd < 0) return std::string();
  std::string got;
  std::thread catcher([&] {
    pollfd p{lfd, POLLIN, 0};
    if (poll(&p, 1, 10000) <= 0) return;
    int fd = accept(lfd, nullptr, nullptr);
    if (fd < 0) return;
    readMessage(fd, got, 10000);
    close(fd);
  });
  BrokerProxy proxy(("http://127.0.0.1:" + std::to_string(port) + kServletPath).c_str());
  call(proxy);
  catcher.join();
  close(lfd);
  return got;
}

// The request with one text of its body replaced and its Content-length
// set to match.
std::string replaced(const std::string& request, const std::string& placeholder, const std::string& value) {
  std::size_t head = request.find("\r\n\r\n");
  if (head == std::string::npos) return request;
  std::string body = request.substr(head + 4);
  std::size_t at = body.find(placeholder);
  if (at != std::string::npos) body.replace(at, placeholder.size(), value);
  std::string top = request.substr(0, head + 2);
  std::string lower = top;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char ch) { return std::tolower(ch); });
  std::size_t cl = lower.find("content-length:");
  if (cl != std::string::npos) {
    std::size_t end = top.find("\r\n", cl);
    top.replace(cl, end - cl, top.substr(cl, 15) + " " + std::to_string(body.size()));
  }
  return top + "\r\n" + body;
}

// Sends the request from the source address to 127.0.0.1:port; the reply's
// result text, "" when no complete reply came within timeoutMs (or before
// *stop was set).
std::string exchangeFrom(const std::string& source, int port, const std::string& request, int timeoutMs,
                         const std::atomic<bool>* stop = nullptr) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return std::string();
  int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in from{};
  from.sin_family = AF_INET;
  inet_pton(AF_INET, source.c_str(), &from.sin_addr);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string got, result;
  if (bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0 &&
      connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
    std::size_t sent = 0;
    while (sent < request.size()) {
      ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
    if (sent == request.size() && readMessage(fd, got, timeoutMs, stop)) {
      std::size_t a = got.find("<resultString>"), b = got.find("</resultString>");
      if (a != std::string::npos && b != std::string::npos) result = got.substr(a + 14, b - a - 14);
    }
  }
  close(fd);
  return result;
}

// A loopback address for attacker k: 127.1.0.1 on, 250 per third octet.
std::string attackerAddress(long k) {
  return "127." + std::to_string(1 + k / 62500) + "." + std::to_string(k / 250 % 250) + "." +
         std::to_string(1 + k % 250);
}

long residentKb(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string key;
  long kb = -1;
  while (in >> key) {
    if (key == "VmRSS:") {
      in >> kb;
      break;
    }
  }
  return kb;
}

std::string changePasswordTemplate(const std::string& name) {
  return capture([&](BrokerProxy& p) {
    ConnectionID id{JexString(kInventedId)};
    JexString user(name.c_str());
    Password pw(JexString("x"));
    p.ChangePassword(id, user, pw);
  });
}

std::string connectTemplate(const std::string& name, const std::string& password) {
  return capture([&](BrokerProxy& p) {
    ConnectionInfo info;
    info.setType(ConnectionInfo::USER);
    info.setUserName(JexString(name.c_str()));
    info.setPassword(Password(JexString(password.c_str())));
    ConnectionID id;
    p.Connect(&id, info);
  });
}

// Runs work(i) for i in [0, count) on the threads; the number of calls for
// which it returned false.
long onThreads(int threads, long count, const std::function<bool(long)>& work) {
  std::atomic<long> next{0}, bad{0};
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t)
    pool.emplace_back([&] {
      for (long i; (i = next++) < count;)
        if (!work(i)) ++bad;
    });
  for (auto& t : pool) t.join();
  return bad;
}

// A name of fixed width for invented accounts.
std::string inventedName(const char* prefix, long i) {
  char s[32];
  std::snprintf(s, sizeof s, "%s%010ld", prefix, i);
  return s;
}

}  // namespace

int runFillThrottle(BrokerRun& broker) {
  const std::string url = broker.url();
  if (!setUp(url, 1, 1)) return 1;
  const int port = broker.port();
  const std::string cpTemplate = changePasswordTemplate(inventedName("fill-", 0));
  const std::string cnTemplate = connectTemplate(inventedName("fill-", 0), "guess-0000");
  if (cpTemplate.empty() || cnTemplate.empty()) {
    std::printf("fill-throttle: FAIL the library's requests could not be caught\n");
    return 1;
  }
  const long kChangePasswords = 100000, kConnects = 110000;
  const long rss0 = residentKb(broker.pid());
  auto t0 = Steady::now();
  long bad = onThreads(32, kChangePasswords + kConnects, [&](long i) {
    const bool isConnect = i >= kChangePasswords;
    const std::string request =
        replaced(isConnect ? cnTemplate : cpTemplate, inventedName("fill-", 0), inventedName("fill-", i));
    const std::string r = exchangeFrom(attackerAddress(i / 4), port, request, 20000);
    return r == (isConnect ? "BAD_USER_OR_PASSWORD" : "BAD_CONNECTION_ID");
  });
  const double fillSeconds = msSince(t0) / 1000.0;
  const long rss1 = residentKb(broker.pid());
  std::printf(
      "fill-throttle: %ld ChangePassword calls and %ld Connects with invented names from %ld addresses in %.1f s "
      "(%.0f a second, %ld unexpected replies); broker resident %ld -> %ld kB\n",
      kChangePasswords, kConnects, (kChangePasswords + kConnects) / 4, fillSeconds,
      (kChangePasswords + kConnects) / fillSeconds, bad, rss0, rss1);

  // Wrong guesses in a row for a real account, then its password once the
  // last lock has passed (the throttle slows the owner down, never out).
  const int kGuesses = 11;
  bool met = bad == 0;
  std::string line = "fill-throttle: guesses held (s):";
  const std::string guess = replaced(cnTemplate, inventedName("fill-", 0), guessedUser());
  for (int g = 1; g <= kGuesses; ++g) {
    auto t = Steady::now();
    const std::string r =
        exchangeFrom("127.0.0.1", port, replaced(guess, "guess-0000", "guess-" + std::to_string(g)), 60000);
    const double s = msSince(t) / 1000.0;
    char part[32];
    std::snprintf(part, sizeof part, " %.1f", s);
    line += part;
    if (r != "BAD_USER_OR_PASSWORD") {
      std::printf("fill-throttle: guess %d answered \"%s\"\n", g, r.c_str());
      met = false;
    }
    if (g >= 10 && s < 16.0) met = false;
  }
  const std::string owner = exchangeFrom("127.0.0.1", port, replaced(guess, "guess-0000", kPassword), 60000);
  std::printf("%s; then the right password: %s\n", line.c_str(), owner.c_str());
  if (owner != "NOERR") met = false;
  std::printf("fill-throttle: goal every guess from the tenth on held >= 16 s: %s\n", met ? "met" : "missed");
  const int stopped = broker.stop();
  return met && stopped == 0 && !broker.sanitizerReport() ? 0 : 1;
}

int runBigNames(BrokerRun& broker) {
  const std::string url = broker.url();
  if (!setUp(url, 1, 1)) return 1;
  const int port = broker.port();
  const std::string placeholder = inventedName("big-", 0);
  const std::string cpTemplate = changePasswordTemplate(placeholder);
  const std::string cnTemplate = connectTemplate(placeholder, "guess-0000");
  if (cpTemplate.empty() || cnTemplate.empty()) {
    std::printf("big-names: FAIL the library's requests could not be caught\n");
    return 1;
  }
  // One of each first, so that the figure leaves out what any first request costs.
  exchangeFrom("127.0.0.1", port, cpTemplate, 10000);
  exchangeFrom("127.0.0.1", port, cnTemplate, 10000);
  sleepMs(300);
  const long rss0 = residentKb(broker.pid());
  auto t0 = Steady::now();
  long bad = onThreads(4, 1000, [&](long i) {
    std::string name(1 << 20, 'n');
    name.replace(0, 10, inventedName("", i));
    return exchangeFrom("127.0.0.1", port, replaced(cpTemplate, placeholder, name), 30000) == "BAD_USER_OR_PASSWORD";
  });
  bad += onThreads(4, 3000, [&](long i) {
    std::string name(64 << 10, 'n');
    name.replace(0, 10, inventedName("", i));
    return exchangeFrom("127.0.0.1", port, replaced(cnTemplate, placeholder, name), 30000) == "BAD_USER_OR_PASSWORD";
  });
  const double seconds = msSince(t0) / 1000.0;
  sleepMs(500);
  const long rss1 = residentKb(broker.pid());
  const double growthMb = (rss1 - rss0) / 1024.0;
  const bool met = bad == 0 && rss0 > 0 && growthMb <= 32;
  std::printf(
      "big-names: 1,000 ChangePassword calls with 1 MiB names and 3,000 Connects with 64 KiB names in %.1f s (%ld "
      "unexpected replies); broker resident %ld -> %ld kB (%+.1f MB); goal growth <= 32 MB: %s\n",
      seconds, bad, rss0, rss1, growthMb, met ? "met" : "missed");
  const int stopped = broker.stop();
  return met && stopped == 0 && !broker.sanitizerReport() ? 0 : 1;
}

int runLockAdmin(BrokerRun& broker, int seconds) {
  const std::string url = broker.url();
  const int port = broker.port();
  const std::string wrong = connectTemplate("admin", "wrong-password");
  const std::string right = connectTemplate("admin", kAdminPassword);
  const std::string cp = changePasswordTemplate("admin");
  if (wrong.empty() || right.empty() || cp.empty()) {
    std::printf("lock-admin: FAIL the library's requests could not be caught\n");
    return 1;
  }
  std::atomic<bool> stop{false};
  std::atomic<long> guesses{0}, changes{0};
  std::vector<std::thread> attackers;
  attackers.emplace_back([&] {
    while (!stop)
      if (exchangeFrom("127.0.0.1", port, wrong, 40000, &stop) == "BAD_USER_OR_PASSWORD") ++guesses;
  });
  for (int i = 0; i < 8; ++i)
    attackers.emplace_back([&] {
      while (!stop)
        if (exchangeFrom("127.0.0.1", port, cp, 40000, &stop) == "BAD_CONNECTION_ID") ++changes;
    });
  sleepMs(2000);  // the attack's address and the administrator's name would be locked by now
  int connects = 0, ok = 0;
  double worst = 0;
  const std::int64_t end = nowMs() + seconds * 1000LL;
  while (nowMs() < end) {
    auto t = Steady::now();
    const std::string r = exchangeFrom("127.0.0.2", port, right, 10000);
    const double ms = msSince(t);
    ++connects;
    worst = std::max(worst, ms);
    if (r == "NOERR" && ms <= 1000) ++ok;
    sleepMs(1000);
  }
  stop = true;
  for (auto& t : attackers) t.join();
  const bool met = connects > 0 && ok == connects;
  std::printf(
      "lock-admin: for %d s one client failed as admin (%ld failures answered) and eight sent ChangePassword for it "
      "(%ld answered), from 127.0.0.1; the administrator's Connects from 127.0.0.2: %d of %d NOERR within 1 s, "
      "slowest %.1f ms; goal all: %s\n",
      seconds, guesses.load(), changes.load(), ok, connects, worst, met ? "met" : "missed");
  const int stopped = broker.stop();
  return met && stopped == 0 && !broker.sanitizerReport() ? 0 : 1;
}

}  // namespace jexbroker
