#include "Hostile.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "ClientSupport.h"
#include "Verify.h"

namespace jexbroker {

namespace {

int openTo(int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);  // completes in the background
  return fd;
}

}  // namespace

SlowConnections::SlowConnections(int port, int count) : port_(port), count_(count), thread_([this] { run(); }) {}

SlowConnections::~SlowConnections() { stop(); }

void SlowConnections::stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

void SlowConnections::run() {
  const char head[] = "POST /servlet/com.zarq.jex.broker.soap.brokerSoapServlet HTTP/1.1\r\nHost: x\r\n";
  struct Conn {
    int fd = -1;
    bool drips = false;
    std::size_t sent = 0;
  };
  std::vector<Conn> conns(static_cast<std::size_t>(count_));
  for (std::size_t i = 0; i < conns.size(); ++i) {
    conns[i].fd = openTo(port_);
    conns[i].drips = i % 2 == 1;
  }
  auto lastDrip = std::chrono::steady_clock::now();
  std::vector<pollfd> fds(conns.size());
  char buf[4096];
  while (!stop_) {
    for (std::size_t i = 0; i < conns.size(); ++i) fds[i] = pollfd{conns[i].fd, POLLIN, 0};
    poll(fds.data(), fds.size(), 100);
    int open = 0;
    for (std::size_t i = 0; i < conns.size(); ++i) {
      Conn& c = conns[i];
      bool closed = c.fd < 0;
      if (!closed && (fds[i].revents & (POLLIN | POLLHUP | POLLERR))) {
        ssize_t n = recv(c.fd, buf, sizeof buf, 0);
        closed = n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
      }
      if (closed) {
        if (c.fd >= 0) close(c.fd);
        c.fd = openTo(port_);
        c.sent = 0;
        ++reopened_;
      }
      if (c.fd >= 0) ++open;
    }
    open_ = open;
    auto now = std::chrono::steady_clock::now();
    if (now - lastDrip >= std::chrono::seconds(1)) {
      lastDrip = now;
      for (Conn& c : conns)
        if (c.drips && c.fd >= 0 && send(c.fd, head + c.sent % (sizeof head - 1), 1, MSG_NOSIGNAL) == 1) ++c.sent;
    }
  }
  for (Conn& c : conns)
    if (c.fd >= 0) close(c.fd);
}

HeartbeatProbe::HeartbeatProbe(const std::string& url, int intervalMs)
    : url_(url), intervalMs_(intervalMs), thread_([this] { run(); }) {}

HeartbeatProbe::~HeartbeatProbe() { stop(); }

void HeartbeatProbe::stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

void HeartbeatProbe::run() {
  BrokerProxy broker(url_.c_str());
  ConnectionID connection;
  if (!connectAdmin(broker, connection)) {
    ++failed_;
    return;
  }
  while (!stop_) {
    auto t = std::chrono::steady_clock::now();
    const JexResult& r = broker.Heartbeat(connection);
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
    if (r == JexResult::errNone)
      ms_.push_back(ms);
    else
      ++failed_;
    sleepMs(intervalMs_);
  }
  broker.Disconnect(connection);
}

double HeartbeatProbe::p99() const {
  if (ms_.empty()) return 0;
  std::vector<double> v = ms_;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(0.99 * static_cast<double>(v.size())))];
}

std::string HeartbeatProbe::summary() const {
  std::vector<double> v = ms_;
  std::sort(v.begin(), v.end());
  auto at = [&](double q) {
    return v.empty() ? 0.0 : v[std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())))];
  };
  char line[256];
  std::snprintf(line, sizeof line, "%zu heartbeats: p50 %.2f ms, p99 %.2f ms, max %.2f ms, %ld failed", v.size(),
                at(0.5), at(0.99), v.empty() ? 0.0 : v.back(), failed_);
  return line;
}

int runGuesser(const ClientArgs& args) {
  EventLog log(eventFile(args.dir, "guesser", args.index));
  BrokerProxy broker(args.url.c_str());
  long replies = 0;
  while (nowMs() < args.stopAtMs) {
    ConnectionInfo info;
    info.setType(ConnectionInfo::USER);
    info.setUserName(JexString(guessedUser().c_str()));
    std::string guess = "guess-" + std::to_string(args.index) + "-" + std::to_string(replies);
    info.setPassword(Password(JexString(guess.c_str())));
    ConnectionID connection;
    const JexResult& r = broker.Connect(&connection, info);
    if (r == JexResult::errNone) {
      log.line("error guessed");
      return 1;
    }
    ++replies;
  }
  log.line("end replies " + std::to_string(replies));
  return 0;
}

}  // namespace jexbroker
