// Eight threads, each with its own BrokerProxy and its own connections
// (fresh for each call, or kept alive),
// calling the real broker at once: every request a thread writes is
// well-formed on its own (its references "sid1", "sid2", ... point into the
// same request, in order) and every result is the one that thread expects.
// Run under ThreadSanitizer by ./run tsan.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/E2eFixture.h"

namespace jextest {
namespace {

class E2eThreads : public E2eTest {
 protected:
  void runEightThreads(bool reuse);
};

// Why a request is not well-formed, or "" when it is: each "s:href" names
// an "s:id" of the same request, and the ids run sid1, sid2, ... in order.
std::string referenceProblem(const std::string& request) {
  static const std::regex href("s:href=\"#(sid[0-9]+)\"");
  static const std::regex id("s:id=\"(sid[0-9]+)\"");
  std::vector<std::string> ids;
  for (auto it = std::sregex_iterator(request.begin(), request.end(), id); it != std::sregex_iterator(); ++it)
    ids.push_back((*it)[1]);
  for (std::size_t i = 0; i < ids.size(); ++i)
    if (ids[i] != "sid" + std::to_string(i + 1))
      return "id " + ids[i] + " where sid" + std::to_string(i + 1) + " belongs";
  const std::set<std::string> known(ids.begin(), ids.end());
  std::set<std::string> used;
  for (auto it = std::sregex_iterator(request.begin(), request.end(), href); it != std::sregex_iterator(); ++it) {
    if (known.count((*it)[1]) == 0) return "reference to " + std::string((*it)[1]) + ", which the request lacks";
    used.insert((*it)[1]);
  }
  if (used.size() != known.size()) return "an id nothing refers to";
  return "";
}

int callsPerThread() {
  const char* text = std::getenv("JEX_THREAD_CALLS");
  return text ? std::atoi(text) : 2000;
}

}  // namespace

// Each thread checks every result it gets; with reuse each proxy keeps its
// connection open between calls.
void E2eThreads::runEightThreads(bool reuse) {
  constexpr int kThreads = 8;
  const int calls = callsPerThread();
  std::vector<std::string> names;
  for (int t = 0; t < kThreads; ++t) {
    names.push_back("worker" + std::to_string(t));
    addUser(names.back().c_str(), (names.back() + "-pw").c_str());
  }

  std::atomic<int> wrongResults{0}, malformed{0}, done{0}, reused{0}, retried{0};
  std::vector<std::string> firstProblem(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      BrokerProxy mine(url.c_str());
      mine.setConnectionReuse(reuse);
      mine.setTraceHook([&, t](const JexTraceEvent& e) {
        if (e.failure.connectionReused) ++reused;
        if (e.failure.retried) ++retried;
        const std::string problem = referenceProblem(e.request);
        if (problem.empty()) return;
        ++malformed;
        if (firstProblem[t].empty()) firstProblem[t] = e.operation + ": " + problem;
      });
      ConnectionInfo info;
      info.setType(ConnectionInfo::USER);
      info.setUserName(JexString(names[t].c_str()));
      info.setPassword(Password(JexString((names[t] + "-pw").c_str())));
      info.setApplication(JexString("threads"));
      info.setMachine(JexString("e2e-host"));
      ConnectionID id;
      if (mine.Connect(&id, info) != JexResult::errNone) {
        ++wrongResults;
        return;
      }
      JexString me(names[t].c_str());
      for (int i = 0; i < calls; ++i) {
        bool right;
        switch (i % 4) {
          case 0:
            right = mine.Heartbeat(id) == JexResult::errNone;
            break;
          case 1: {
            Out users("JexString");
            right = mine.ListConnectedUsers(id, users.get()) == JexResult::errNone;
            const std::vector<std::string> listed = users.texts();
            right = right && std::find(listed.begin(), listed.end(), names[t]) != listed.end();
            break;
          }
          case 2: {
            UserInfo user;
            right = mine.GetUserInfo(id, me, &user) == JexResult::errNone && str(user.getUserName()) == names[t];
            break;
          }
          default: {
            ConnectionInfo described;
            ConnectionID asked(id);
            right = mine.GetConnectionInfo(id, asked, &described) == JexResult::errNone &&
                    str(described.getUserName()) == names[t] && str(described.getApplication()) == "threads";
            break;
          }
        }
        if (!right) {
          ++wrongResults;
          if (firstProblem[t].empty()) firstProblem[t] = "call " + std::to_string(i) + ": " + mine.lastFailure().detail;
        }
        ++done;
      }
      mine.Disconnect(id);
    });
  }
  for (std::thread& t : threads) t.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(firstProblem[t], "") << "thread " << t;
  EXPECT_EQ(malformed.load(), 0);
  EXPECT_EQ(wrongResults.load(), 0);
  EXPECT_EQ(done.load(), kThreads * calls);
  if (reuse) {
    // The broker keeps connections open: all but a thread's first call and
    // the few after the broker ended one go over a kept connection.
    EXPECT_GT(reused.load(), kThreads * calls * 9 / 10);
  } else {
    EXPECT_EQ(reused.load(), 0);
  }
  EXPECT_EQ(retried.load(), 0);
}

TEST_F(E2eThreads, EightProxiesOnEightThreads) { runEightThreads(false); }

TEST_F(E2eThreads, EightProxiesOnEightThreadsReusingConnections) { runEightThreads(true); }

}  // namespace jextest
