// jexbroker_load: the broker under load from several client processes.
//
//   jexbroker_load [--consumers N] [--providers N] [--seconds S] [--drain S]
//                  [--outstanding N] [--kill] [--slow N] [--broker PATH] [--keep]
//   jexbroker_load --throttle S [--guessers N] [--broker PATH] [--keep]
//   jexbroker_load --hold-slots S | --slow-bodies S | --unread-replies N | --many-logins N
//                  [--broker PATH] [--keep]
//   jexbroker_load --fill-throttle | --big-names | --lock-admin S [--broker PATH] [--keep]
//
// Starts jexbroker on 127.0.0.1 with a database file in a new folder under
// /tmp, sets it up as its administrator, then runs N consumer and N provider
// processes (5 and 3 by default) for S seconds (30), after which consumers
// submit no new job and everything drains for at most the --drain seconds
// (30). With --kill the broker is killed (SIGKILL) halfway through and
// started again on the same database file and port. Then the checks of
// Verify.h run, the broker is stopped with SIGTERM (it must exit with 0
// and, in a sanitizer build, report nothing). Prints the figures and the
// failed checks; exits with 0 when all checks passed, 1 otherwise, 2 for a
// wrong command line. The folder is removed unless a check failed or
// --keep was given.
//
// --slow N (a hand-run figure, not a CTest entry): N connections that send
// nothing or one byte of a request head a second stay open through the run
// (reopened whenever the broker closes one), while a good client sends a
// Heartbeat every 20 ms; its p99 is reported against the goal of 1 s.
//
// --throttle S (a hand-run figure): after 10 failed Connects for one
// account, N guesser processes (16) try passwords for it for S seconds; the
// broker's log tells how many attempts it really checked (guesses per
// second, goal <= 1), and a good client's Heartbeats are timed meanwhile.
//
// --hold-slots, --slow-bodies, --unread-replies, --many-logins: the attacks
// of Attacks.h, each with its goal (CTest entries).
// --fill-throttle, --big-names, --lock-admin S: the attack runs of
// ThrottleAttacks.h, each with its goal (CTest entries).
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Attacks.h"
#include "ThrottleAttacks.h"
#include "BrokerRun.h"
#include "ChildProcess.h"
#include "Hostile.h"
#include "Load.h"
#include "Verify.h"

using namespace jexbroker;

namespace {

struct Settings {
  int consumers = 5;
  int providers = 3;
  int seconds = 30;
  int drain = 30;
  int outstanding = 8;
  bool kill = false;
  bool keep = false;
  int slow = 0;
  int throttle = 0;
  int guessers = 16;
  std::string attack;  // Attacks.h, with its amount
  int amount = 0;
  bool fillThrottle = false;
  bool bigNames = false;
  int lockAdmin = 0;
  std::string broker = JEXBROKER_PATH;
};

const char kUsage[] =
    "usage: jexbroker_load [--consumers N] [--providers N] [--seconds S] [--drain S]\n"
    "                      [--outstanding N] [--kill] [--slow N] [--broker PATH] [--keep]\n"
    "       jexbroker_load --throttle S [--guessers N] [--broker PATH] [--keep]\n"
    "       jexbroker_load --hold-slots S | --slow-bodies S | --unread-replies N | --many-logins N\n"
    "                      [--broker PATH] [--keep]\n"
    "       jexbroker_load --fill-throttle | --big-names | --lock-admin S [--broker PATH] [--keep]\n";

bool parse(int argc, char** argv, Settings& s) {
  for (int i = 1; i < argc; ++i) {
    const std::string o = argv[i];
    if (o == "--kill") {
      s.kill = true;
      continue;
    }
    if (o == "--keep") {
      s.keep = true;
      continue;
    }
    if (o == "--fill-throttle" || o == "--big-names") {
      (o == "--fill-throttle" ? s.fillThrottle : s.bigNames) = true;
      continue;
    }
    if (i + 1 >= argc) return false;
    const char* v = argv[++i];
    if (o == "--broker") {
      s.broker = v;
      continue;
    }
    const int n = std::atoi(v);
    if (o.size() > 2 && isAttack(o.substr(2))) {
      s.attack = o.substr(2);
      s.amount = n;
      if (n <= 0) return false;
      continue;
    }
    if (o == "--consumers")
      s.consumers = n;
    else if (o == "--providers")
      s.providers = n;
    else if (o == "--seconds")
      s.seconds = n;
    else if (o == "--drain")
      s.drain = n;
    else if (o == "--outstanding")
      s.outstanding = n;
    else if (o == "--slow")
      s.slow = n;
    else if (o == "--throttle")
      s.throttle = n;
    else if (o == "--guessers")
      s.guessers = n;
    else if (o == "--lock-admin")
      s.lockAdmin = n;
    else
      return false;
  }
  return s.slow >= 0 && s.throttle >= 0 && s.guessers > 0 && s.consumers > 0 && s.providers > 0 && s.seconds > 0 &&
         s.drain > 0 && s.outstanding > 0;
}

// A client process: this program again, with --role; its standard output
// and error in one file of the folder.
using Clients = std::vector<std::unique_ptr<jextest::ChildProcess>>;
std::unique_ptr<jextest::ChildProcess> spawnClient(const char* role, int index, const std::string& url,
                                                   const std::string& dir, std::int64_t stopAt, std::int64_t drainAt,
                                                   int outstanding) {
  jextest::Launch launch("/proc/self/exe", {"--role", role, std::to_string(index), url, dir, std::to_string(stopAt),
                                            std::to_string(drainAt), std::to_string(outstanding)});
  launch.argv0 = "jexbroker_load";
  launch.stdoutFile = launch.stderrFile = dir + "/" + role + std::to_string(index) + ".out";
  launch.appendOutput = false;
  std::cout.flush();
  return std::make_unique<jextest::ChildProcess>(launch);
}

// Waits for every process until the deadline; kills (SIGKILL) and counts
// those still running then, and those that failed.
int waitAll(Clients& clients, std::int64_t deadlineMs, const char* what) {
  int failed = 0;
  while (!clients.empty()) {
    for (auto it = clients.begin(); it != clients.end();) {
      if (std::optional<int> status = (*it)->finished()) {
        if (*status != 0) ++failed;
        it = clients.erase(it);
      } else {
        ++it;
      }
    }
    if (clients.empty()) break;
    if (nowMs() > deadlineMs) {
      std::cout << "load: FAIL " << clients.size() << " " << what << " process(es) still running at the deadline\n";
      failed += static_cast<int>(clients.size());
      clients.clear();  // each one killed and reaped
      break;
    }
    sleepMs(50);
  }
  return failed;
}

int clientMain(int argc, char** argv) {
  if (argc != 9) return 2;
  ClientArgs a;
  a.index = std::atoi(argv[3]);
  a.url = argv[4];
  a.dir = argv[5];
  a.stopAtMs = std::atoll(argv[6]);
  a.drainAtMs = std::atoll(argv[7]);
  a.outstanding = std::atoi(argv[8]);
  if (std::strcmp(argv[2], "consumer") == 0) return runConsumer(a);
  if (std::strcmp(argv[2], "provider") == 0) return runProvider(a);
  if (std::strcmp(argv[2], "guesser") == 0) return runGuesser(a);
  return 2;
}

// Connect lines of the broker's log that answered BAD_USER_OR_PASSWORD:
// checked (a password was verified) and unchecked (refused by the lock).
void countConnectFailures(const std::string& dir, long& checked, long& unchecked) {
  checked = unchecked = 0;
  std::FILE* f = std::fopen((dir + "/broker.log").c_str(), "r");
  if (!f) return;
  char line[1024];
  while (std::fgets(line, sizeof line, f)) {
    std::string l = line;
    if (l.find("method=Connect result=\"BAD_USER_OR_PASSWORD\"") == std::string::npos) continue;
    if (l.find(" unchecked") != std::string::npos)
      ++unchecked;
    else
      ++checked;
  }
  std::fclose(f);
}

// The throttle figure: guesses a second for one account after ten failures.
int runThrottle(const Settings& s, BrokerRun& broker, const std::string& dir) {
  const std::string url = broker.url();
  if (!setUp(url, 1, 1)) return 1;
  HeartbeatProbe probe(url, 50);  // connected before the address is locked
  sleepMs(500);
  const std::int64_t t0 = nowMs();
  {
    BrokerProxy proxy(url.c_str());
    for (int i = 0; i < 10; ++i) {
      ConnectionInfo info;
      info.setType(ConnectionInfo::USER);
      info.setUserName(JexString(guessedUser().c_str()));
      info.setPassword(Password(JexString("wrong")));
      ConnectionID id;
      proxy.Connect(&id, info);
    }
  }
  const double firstTen = (nowMs() - t0) / 1000.0;
  sleepMs(300);
  long checked0 = 0, unchecked0 = 0;
  countConnectFailures(dir, checked0, unchecked0);
  const std::int64_t start = nowMs();
  const std::int64_t stopAt = start + s.throttle * 1000LL;
  Clients guessers;
  for (int i = 0; i < s.guessers; ++i) guessers.push_back(spawnClient("guesser", i, url, dir, stopAt, stopAt, 1));
  // A guesser's last attempt may be held for up to 30 s past the end.
  int failed = waitAll(guessers, stopAt + 45000, "guesser");
  const double seconds = (nowMs() - start) / 1000.0;
  probe.stop();
  sleepMs(300);
  long checked = 0, unchecked = 0;
  countConnectFailures(dir, checked, unchecked);
  checked -= checked0;
  unchecked -= unchecked0;
  const double perSecond = checked / seconds;
  std::printf(
      "throttle: 10 failed Connects took %.1f s; then %d guessers for %.1f s: %ld attempts answered, %ld of "
      "them checked (%.3f guesses per second, goal <= 1: %s), %ld refused unchecked\n",
      firstTen, s.guessers, seconds, checked + unchecked, checked, perSecond, perSecond <= 1 ? "met" : "missed",
      unchecked);
  std::printf("throttle: good client meanwhile: %s\n", probe.summary().c_str());
  const int stopped = broker.stop();
  if (failed != 0 || stopped != 0 || broker.sanitizerReport()) {
    std::printf("throttle: FAIL (guessers failed: %d, broker exit status %d); files in %s\n", failed, stopped,
                dir.c_str());
    return 1;
  }
  if (!s.keep) std::filesystem::remove_all(dir);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--role") == 0) return clientMain(argc, argv);
  Settings s;
  if (!parse(argc, argv, s)) {
    std::cerr << kUsage;
    return 2;
  }
  std::signal(SIGPIPE, SIG_IGN);
  char pattern[] = "/tmp/jexload.XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    std::perror("jexbroker_load: mkdtemp");
    return 1;
  }
  const std::string dir = pattern;
  if (!s.attack.empty())
    std::cout << s.attack << ": " << s.amount << "; folder " << dir << "\n";
  else if (s.throttle > 0)
    std::cout << "throttle: " << s.guessers << " guessers for " << s.throttle << " s after 10 failures; folder " << dir
              << "\n";
  else if (!s.fillThrottle && !s.bigNames && s.lockAdmin == 0)
    std::cout << "load: " << s.consumers << " consumers, " << s.providers << " providers, " << s.seconds
              << " s + at most " << s.drain << " s to drain" << (s.kill ? ", broker killed halfway and restarted" : "")
              << (s.slow ? ", " + std::to_string(s.slow) + " slow and idle connections" : std::string()) << "; folder "
              << dir << "\n";

  BrokerRun broker(s.broker, dir);
  if (!s.attack.empty()) broker.extraArgs = attackBrokerArgs(s.attack);
  if (!broker.start(0)) {
    std::cout << "load: FAIL the broker did not start (" << s.broker << ")\n";
    return 1;
  }
  if (!s.attack.empty()) return runAttack(s.attack, s.amount, broker, dir, s.keep);
  if (s.throttle > 0) return runThrottle(s, broker, dir);
  if (s.fillThrottle || s.bigNames || s.lockAdmin > 0) {
    std::cout << "attack run; folder " << dir << std::endl;
    const int status = s.fillThrottle ? runFillThrottle(broker)
                       : s.bigNames   ? runBigNames(broker)
                                      : runLockAdmin(broker, s.lockAdmin);
    if (status == 0 && !s.keep) std::filesystem::remove_all(dir);
    if (status != 0) std::cout << "attack run: FAIL; the run's files are in " << dir << "\n";
    return status;
  }
  const std::string url = broker.url();
  if (!setUp(url, s.consumers, s.providers)) return 1;
  std::unique_ptr<SlowConnections> slow;
  std::unique_ptr<HeartbeatProbe> probe;
  if (s.slow > 0) {
    slow = std::make_unique<SlowConnections>(broker.port(), s.slow);
    probe = std::make_unique<HeartbeatProbe>(url, 20);
    sleepMs(1000);  // let them open
  }

  const std::int64_t t0 = nowMs();
  const std::int64_t stopAt = t0 + s.seconds * 1000LL;
  const std::int64_t drainAt = stopAt + s.drain * 1000LL;
  Clients providers, consumers;
  for (int i = 0; i < s.providers; ++i)
    providers.push_back(spawnClient("provider", i, url, dir, stopAt, drainAt, s.outstanding));
  for (int i = 0; i < s.consumers; ++i)
    consumers.push_back(spawnClient("consumer", i, url, dir, stopAt, drainAt, s.outstanding));

  long problems = 0;
  if (s.kill) {
    sleepMs(static_cast<int>(s.seconds * 500LL));
    broker.kill();
    const std::int64_t killed = nowMs();
    if (!broker.start(broker.port())) {
      std::cout << "load: FAIL the broker did not start again on port " << broker.port() << "\n";
      ++problems;
    } else {
      std::cout << "load: broker killed (SIGKILL) at " << (killed - t0) / 1000.0 << " s, listening again after "
                << nowMs() - killed << " ms\n";
    }
  }

  int failedClients = waitAll(consumers, drainAt + 15000, "consumer");
  const std::int64_t drained = nowMs();
  if (slow) {
    probe->stop();
    int open = slow->open();
    slow->stop();
    std::printf(
        "slow: %d slow and idle connections held open (%d open at the end, %ld reopened after the broker "
        "closed them); good client: %s; goal p99 <= 1000 ms: %s\n",
        s.slow, open, slow->reopened(), probe->summary().c_str(), probe->p99() <= 1000 ? "met" : "missed");
  }
  {
    std::FILE* stop = std::fopen((dir + "/stop").c_str(), "w");
    if (stop) std::fclose(stop);
  }
  failedClients += waitAll(providers, nowMs() + 15000, "provider");
  if (failedClients != 0) {
    std::cout << "load: FAIL " << failedClients << " client process(es) failed (see their .events files)\n";
    problems += failedClients;
  }

  const Findings f = verify(url, dir, s.consumers, s.providers);
  problems += f.problems;
  const long requests = broker.requestLines();
  const int stopped = broker.stop();
  if (stopped != 0) {
    std::cout << "load: FAIL the broker's exit status after SIGTERM was " << stopped << "\n";
    ++problems;
  }
  if (broker.sanitizerReport()) {
    std::cout << "load: FAIL the broker's standard error holds a sanitizer report: " << broker.errPath() << "\n";
    ++problems;
  }

  const double runSeconds = (drained - t0) / 1000.0;
  std::printf(
      "load: %ld jobs acknowledged, %ld held by the broker; %ld calls lost their reply (errUnknown), %ld "
      "resent submissions had taken effect, %ld jobs found again by their provider\n",
      f.acked, f.jobs, f.lostReplies, f.duplicates, f.recovered);
  std::printf(
      "load: %ld requests in %.1f s (%.0f per second), %.0f jobs per second through submit, accept, "
      "results and acceptance\n",
      requests, runSeconds, requests / runSeconds, f.acked / runSeconds);
  if (problems == 0) {
    std::printf("load: PASS\n");
    if (!s.keep) std::filesystem::remove_all(dir);
    return 0;
  }
  std::printf("load: FAIL (%ld problems); the run's files are in %s\n", problems, dir.c_str());
  return 1;
}
