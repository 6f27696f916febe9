// The load test of jexbroker: shared settings and small helpers.
//
// jexbroker_load starts the real broker on 127.0.0.1 with a database file,
// sets it up through the client library as its administrator, and runs
// consumer and provider client processes (this same program, started again
// with --role) against it for a bounded time, then lets them drain and
// checks what the broker holds against what the clients recorded. Each
// client process writes one line per event to its own file in the run's
// folder; the checks read them after every client has ended.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace jexbroker {

// The names the run creates.
constexpr const char* kService = "load";
constexpr const char* kProviderUser = "loadprov";
constexpr const char* kPassword = "load-Pa55word";  // every account of the run
constexpr const char* kAdminPassword = "load-Adm1n-Pa55";
constexpr const char* kServletPath = "/servlet/com.zarq.jex.broker.soap.brokerSoapServlet";

inline std::string consumerUser(int index) { return "consumer" + std::to_string(index); }
inline std::string providerName(int index) { return "p" + std::to_string(index); }
inline std::string eventFile(const std::string& dir, const char* role, int index) {
  return dir + "/" + role + std::to_string(index) + ".events";
}

// Milliseconds on the wall clock (every process of the run shares it).
std::int64_t nowMs();
void sleepMs(int ms);
bool fileExists(const std::string& path);

// What a client process is told by the driver.
struct ClientArgs {
  std::string url;
  std::string dir;
  int index = 0;
  std::int64_t stopAtMs = 0;   // consumers submit no new job after this
  std::int64_t drainAtMs = 0;  // every client gives up after this
  int outstanding = 8;         // jobs a consumer has submitted and not yet accepted, at most
};

// One line per event, flushed at once, so that nothing is lost when the
// process ends.
class EventLog {
 public:
  explicit EventLog(const std::string& path);
  ~EventLog();
  EventLog(const EventLog&) = delete;
  EventLog& operator=(const EventLog&) = delete;
  bool ok() const { return f_ != nullptr; }
  void line(const std::string& text);

 private:
  std::FILE* f_;
};

// The results a provider computes from a job's parameters, and that the
// consumer and the checks expect: "result" the text upper-cased, "sum" the
// count.
std::string expectedResult(const std::string& text);

int runConsumer(const ClientArgs& args);
int runProvider(const ClientArgs& args);

}  // namespace jexbroker
