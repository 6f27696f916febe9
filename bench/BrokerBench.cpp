// The broker's performance figures, measured in one run against a real
// jexbroker (built with -DJEXBROKER_BENCH=ON, which adds the fixed-reply
// endpoint B is measured against), clients through the library on
// loopback:
//
//   H   median Heartbeat round trip, 2,000 calls after 200 warm-up
//       (broker on --db :memory:), against
//   B   the median round trip of the same request bytes from a raw-socket
//       client (a fresh TCP connection each) to the endpoint that answers
//       a fixed 400-byte reply; target H <= 2 B.
//   T1, T8  Heartbeat calls per second from 1 and from 8 client processes,
//       10 s each; target T8 >= 3 T1 with 4 or more cores, >= 1.5 T1 with
//       fewer.
//   L   ListJobsInfo of 10,000 jobs decoded by the library into the OUT
//       vector, median of 5, against G, the median GetJobInfo round trip;
//       target L <= 0.25 x 10,000 x G; the broker's own share (its log
//       "ms") <= 0.5 L.
//   F   H with a database file (the broker always runs synchronous=FULL),
//       reported with the disk it is on, not judged.
//
//   jex_broker_bench JEXBROKER WORKDIR [RESULTS]
//
// Prints the figures with their targets; with RESULTS also writes them as
// key=value lines for bench/report.py. Exit status 0 when every measurement
// ran (met or missed), 1 when one could not be taken.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "jex/JexClientLib.h"
#include "jex/port/internal/CodePage.h"
#include "jex/soap/internal/HttpClient.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kServletPath = "/servlet/com.zarq.jex.broker.soap.brokerSoapServlet";
constexpr const char* kFixedPath = "/jexbroker-bench/fixed";
constexpr const char* kPassword = "bench-only-administrator-password";
constexpr int kWarmUp = 200;
constexpr int kCalls = 2000;
constexpr int kJobs = 10000;
constexpr int kListRuns = 5;
constexpr int kGetJobInfoCalls = 300;
constexpr int kThroughputSeconds = 10;

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what); }

double microsSince(Clock::time_point t0) {
  return std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A jexbroker child process on 127.0.0.1 with a port of its own.
class Broker {
 public:
  Broker(const std::string& exe, const std::string& dir, const std::string& db) : fDir(dir) {
    const std::string portFile = dir + "/port";
    fLog = dir + "/broker.log";
    std::remove(portFile.c_str());
    std::remove(fLog.c_str());
    jextest::Launch launch(exe, {"--port", "0", "--port-file", portFile, "--db", db, "--pwhash", "min", "--log", fLog});
    launch.environment = {{"JEXBROKER_ADMIN_PASSWORD", std::string(kPassword)}};
    fChild = std::make_unique<jextest::ChildProcess>(launch);
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < deadline) {
      const std::string text = readFile(portFile);
      if (!text.empty() && text.back() == '\n') {
        fPort = std::atoi(text.c_str());
        break;
      }
      if (fChild->finished()) fail("jexbroker ended at start");
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (fPort <= 0) fail("jexbroker wrote no port");
  }
  ~Broker() { fChild->stop(SIGTERM, 60000); }
  Broker(const Broker&) = delete;
  Broker& operator=(const Broker&) = delete;

  int port() const { return fPort; }
  std::string url(const char* path) const { return "http://127.0.0.1:" + std::to_string(fPort) + path; }
  const std::string& log() const { return fLog; }

 private:
  std::string fDir;
  std::string fLog;
  std::unique_ptr<jextest::ChildProcess> fChild;
  int fPort = 0;
};

ConnectionID connectAdmin(BrokerProxy& proxy) {
  ConnectionInfo info;
  info.setType(ConnectionInfo::USER);
  info.setUserName(JexString("admin"));
  info.setPassword(Password(JexString(kPassword)));
  info.setApplication(JexString("jex_broker_bench"));
  ConnectionID id;
  if (!(proxy.Connect(&id, info) == JexResult::errNone)) fail("Connect failed");
  return id;
}

// Median round trip of call, in microseconds, after the warm-up calls.
double medianCall(int warmUp, int calls, const std::function<void()>& call) {
  for (int i = 0; i < warmUp; ++i) call();
  std::vector<double> times;
  times.reserve(static_cast<std::size_t>(calls));
  for (int i = 0; i < calls; ++i) {
    const Clock::time_point t0 = Clock::now();
    call();
    times.push_back(microsSince(t0));
  }
  return median(times);
}

double heartbeatMedian(BrokerProxy& proxy, ConnectionID& id) {
  return medianCall(kWarmUp, kCalls, [&] {
    if (!(proxy.Heartbeat(id) == JexResult::errNone)) fail("Heartbeat failed");
  });
}

// The request bytes the library sends for Heartbeat, addressed to url.
std::string heartbeatRequestBytes(const std::string& url, ConnectionID& id) {
  id.setTagName("connectionID");
  SOAP_Message message;
  const std::string body = message.Encode("Heartbeat", 1, static_cast<BaseConstruct*>(&id)).transcode();
  HttpClient client{DOMString(url.c_str())};
  const std::string local = client.requestText(body, DOMString("urn:schemas-zarq-com:jexbroker#HeartbeatRequest"));
  return jex::detail::localToUtf8(local.data(), local.size());
}

// One exchange over a fresh connection: send the bytes, read until the
// server closes. Returns the body length of the reply.
std::size_t rawExchange(int port, const std::string& request) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<unsigned short>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    fail("raw connect failed");
  }
  std::size_t sent = 0;
  while (sent < request.size()) {
    const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  std::string reply;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    reply.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  const std::size_t end = reply.find("\r\n\r\n");
  return end == std::string::npos ? 0 : reply.size() - end - 4;
}

// Heartbeat calls per second from n client processes over the same
// interval; each process connects through a proxy of its own.
double heartbeatsPerSecond(const std::string& url, const std::string& connection, int n) {
  const Clock::time_point start = Clock::now() + std::chrono::milliseconds(300);
  const Clock::time_point end = start + std::chrono::seconds(kThroughputSeconds);
  std::vector<std::unique_ptr<jextest::ChildProcess>> children;
  for (int i = 0; i < n; ++i) {
    children.push_back(std::make_unique<jextest::ChildProcess>([&](jextest::Channel& parent) {
      long count = 0;
      BrokerProxy proxy(url.c_str());
      ConnectionID id{JexString(connection.c_str())};
      std::this_thread::sleep_until(start);
      while (Clock::now() < end)
        if (proxy.Heartbeat(id) == JexResult::errNone) ++count;
      parent.send(std::to_string(count));
    }));
  }
  long total = 0;
  const int waitMs =
      static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
  for (auto& child : children) {
    const std::string count = child->receive(waitMs + 30000);
    if (!count.empty() && std::isdigit(static_cast<unsigned char>(count[0])))
      total += std::stol(count);  // not "FAIL: ..."
    child->wait();
  }
  return static_cast<double>(total) / kThroughputSeconds;
}

// The "ms" of every log line of the method.
std::vector<double> loggedMillis(const std::string& log, const char* method) {
  std::vector<double> out;
  std::istringstream lines(readFile(log));
  const std::string key = std::string(" method=") + method + " ";
  for (std::string line; std::getline(lines, line);) {
    if (line.find(key) == std::string::npos) continue;
    const std::size_t at = line.find(" ms=");
    if (at != std::string::npos) out.push_back(std::atof(line.c_str() + at + 4));
  }
  return out;
}

// The mount point, device and file system of the folder.
std::string diskOf(const std::string& dir) {
  char real[4096];
  const std::string path = realpath(dir.c_str(), real) ? real : dir;
  std::istringstream mounts(readFile("/proc/mounts"));
  std::string best, bestText = "unknown disk";
  for (std::string line; std::getline(mounts, line);) {
    std::istringstream f(line);
    std::string device, point, type;
    f >> device >> point >> type;
    const bool under =
        path == point || (path.compare(0, point.size(), point) == 0 && (point == "/" || path[point.size()] == '/'));
    if (under && point.size() >= best.size()) {
      best = point;
      bestText = device + " (" + type + ") mounted on " + point;
    }
  }
  return bestText;
}

struct Figures {
  double H = 0, B = 0, T1 = 0, T8 = 0, L = 0, G = 0, Lbroker = 0, F = 0;
  double Hbroker = 0;  // the broker's own median "ms" for the Heartbeat calls of H, in microseconds
  unsigned cores = 0;
  std::size_t fixedBytes = 0;
  std::string disk;
};

void measureMemoryBroker(const std::string& exe, const std::string& dir, Figures& f) {
  Broker broker(exe, dir, ":memory:");
  const std::string url = broker.url(kServletPath);
  BrokerProxy proxy(url.c_str());
  ConnectionID id = connectAdmin(proxy);

  std::printf("broker bench: H and B (%d calls after %d warm-up)\n", kCalls, kWarmUp);
  std::fflush(stdout);
  f.H = heartbeatMedian(proxy, id);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the last log lines
  f.Hbroker = median(loggedMillis(broker.log(), "Heartbeat")) * 1000;
  const std::string request = heartbeatRequestBytes(broker.url(kFixedPath), id);
  f.fixedBytes = rawExchange(broker.port(), request);
  f.B = medianCall(kWarmUp, kCalls, [&] { rawExchange(broker.port(), request); });

  std::printf("broker bench: T1 and T8 (%d s each)\n", kThroughputSeconds);
  std::fflush(stdout);
  const std::string connection = static_cast<const char*>(id.getID());
  f.T1 = heartbeatsPerSecond(url, connection, 1);
  f.T8 = heartbeatsPerSecond(url, connection, 8);

  std::printf("broker bench: %d jobs for L and G\n", kJobs);
  std::fflush(stdout);
  std::vector<BaseConstruct*> noTypes;
  ServiceInfo service(&noTypes);
  service.setName(JexString("render"));
  service.setUIName(JexString("Render frames"));
  JexString serviceName("render");
  if (!(proxy.AddService(id, serviceName, service) == JexResult::errNone)) fail("AddService failed");
  std::vector<std::string> jobIds;
  for (int i = 0; i < kJobs; ++i) {
    JobInfo info;
    info.setName(JexString(("frame sequence " + std::to_string(i)).c_str()));
    info.setPriority(i % 10);
    info.setConsumer(JexString("demo-app"));
    JobID job;
    if (!(proxy.AllocateJob(id, serviceName, info, 0, &job) == JexResult::errNone)) fail("AllocateJob failed");
    jobIds.push_back(static_cast<const char*>(job.getID()));
  }
  std::size_t next = 0;
  f.G = medianCall(20, kGetJobInfoCalls, [&] {
    JobID job{JexString(jobIds[(next += 7919) % jobIds.size()].c_str())};
    JobInfo info;
    if (!(proxy.GetJobInfo(id, job, &info) == JexResult::errNone)) fail("GetJobInfo failed");
  });
  const std::size_t before = loggedMillis(broker.log(), "ListJobsInfo").size();
  std::vector<double> lists;
  for (int run = 0; run < kListRuns; ++run) {
    JobInfo filter;
    BrokerProxy::OutVector* jobs = JexList::getNewOUTVector();
    const Clock::time_point t0 = Clock::now();
    const JexResult& r = proxy.ListJobsInfo(id, filter, jobs);
    lists.push_back(microsSince(t0) / 1000);
    const std::size_t n = jobs->size();
    JexList::deleteOUTVector(jobs, "JobInfo");
    if (!(r == JexResult::errNone) || n != static_cast<std::size_t>(kJobs)) fail("ListJobsInfo failed");
  }
  f.L = median(lists);
  // The log line is written once the reply has gone out: wait for the last.
  std::vector<double> logged;
  for (int i = 0; i < 100; ++i) {
    logged = loggedMillis(broker.log(), "ListJobsInfo");
    if (logged.size() >= before + kListRuns) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (logged.size() < before + kListRuns) fail("ListJobsInfo log lines missing");
  f.Lbroker = median(std::vector<double>(logged.begin() + static_cast<long>(before), logged.end()));
  proxy.Disconnect(id);
}

void measureFileBroker(const std::string& exe, const std::string& dir, Figures& f) {
  const std::string db = dir + "/bench.db";
  for (const char* suffix : {"", "-wal", "-shm"}) std::remove((db + suffix).c_str());
  std::printf("broker bench: F (database file, %d calls after %d warm-up)\n", kCalls, kWarmUp);
  std::fflush(stdout);
  {
    Broker broker(exe, dir, db);
    BrokerProxy proxy(broker.url(kServletPath).c_str());
    ConnectionID id = connectAdmin(proxy);
    f.F = heartbeatMedian(proxy, id);
    proxy.Disconnect(id);
  }
  f.disk = diskOf(dir);
  for (const char* suffix : {"", "-wal", "-shm"}) std::remove((db + suffix).c_str());
}

void report(const Figures& f, const char* resultsPath) {
  const bool many = f.cores >= 4;
  const double throughputGoal = many ? 3.0 : 1.5;
  struct Row {
    const char* figure;
    double value;
    double goal;
    bool atMost;
    std::string detail;
  };
  char text[256];
  std::vector<Row> rows;
  std::snprintf(text, sizeof text, "H %.1f us (broker's own %.1f us) / B %.1f us (fixed reply %zu bytes)", f.H,
                f.Hbroker, f.B, f.fixedBytes);
  rows.push_back({"Broker: Heartbeat H / raw fixed reply B", f.H / f.B, 2.0, true, text});
  std::snprintf(text, sizeof text, "T8 %.0f/s / T1 %.0f/s, %u cores", f.T8, f.T1, f.cores);
  rows.push_back({"Broker: throughput T8 / T1", f.T8 / f.T1, throughputGoal, false, text});
  std::snprintf(text, sizeof text, "L %.1f ms / (10,000 x G %.1f us = %.1f ms)", f.L, f.G, kJobs * f.G / 1000);
  rows.push_back({"Broker: ListJobsInfo L / (10,000 x GetJobInfo G)", f.L / (kJobs * f.G / 1000), 0.25, true, text});
  std::snprintf(text, sizeof text, "broker %.1f ms / L %.1f ms", f.Lbroker, f.L);
  rows.push_back({"Broker: broker's share of L", f.Lbroker / f.L, 0.5, true, text});

  std::printf("\n%-50s %7s %8s  %-6s  %s\n", "figure", "value", "target", "result", "measured");
  for (const Row& r : rows) {
    const bool met = r.atMost ? r.value <= r.goal : r.value >= r.goal;
    std::printf("%-50s %7.2f %s%6.2f  %-6s  %s\n", r.figure, r.value, r.atMost ? "<=" : ">=", r.goal,
                met ? "met" : "MISSED", r.detail.c_str());
  }
  std::printf("%-50s %7.1f us (reported, not judged) on %s\n", "Broker: F, H with a database file", f.F,
              f.disk.c_str());

  if (resultsPath == nullptr) return;
  std::ofstream out(resultsPath);
  out << "H_us=" << f.H << "\nH_broker_us=" << f.Hbroker << "\nB_us=" << f.B << "\nfixed_bytes=" << f.fixedBytes
      << "\nT1=" << f.T1 << "\nT8=" << f.T8 << "\ncores=" << f.cores << "\nL_ms=" << f.L << "\nG_us=" << f.G
      << "\nLbroker_ms=" << f.Lbroker << "\nF_us=" << f.F << "\ndisk=" << f.disk << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: %s JEXBROKER WORKDIR [RESULTS]\n", argv[0]);
    return 2;
  }
  signal(SIGPIPE, SIG_IGN);
  const std::string exe = argv[1];
  const std::string dir = argv[2];
  const std::string parent = dir.substr(0, dir.find_last_of('/'));
  if (!parent.empty() && parent != dir) mkdir(parent.c_str(), 0700);
  mkdir(dir.c_str(), 0700);
  Figures f;
  cpu_set_t cpus;
  f.cores = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? static_cast<unsigned>(CPU_COUNT(&cpus))
                                                          : std::thread::hardware_concurrency();
  try {
    measureMemoryBroker(exe, dir, f);
    measureFileBroker(exe, dir, f);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "broker bench: %s\n", e.what());
    return 1;
  }
  report(f, argc == 4 ? argv[3] : nullptr);
  return 0;
}
