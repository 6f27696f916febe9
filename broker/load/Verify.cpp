#include "Verify.h"

#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "ClientSupport.h"

namespace jexbroker {

// Connects as the run's administrator.
bool connectAdmin(BrokerProxy& broker, ConnectionID& connection) {
  ConnectionInfo info;
  info.setType(ConnectionInfo::USER);
  info.setUserName(JexString("admin"));
  info.setPassword(Password(JexString(kAdminPassword)));
  info.setApplication(JexString("jexbroker_load"));
  const JexResult& r = broker.Connect(&connection, info);
  if (!(r == JexResult::errNone)) std::cout << "load: administrator Connect: " << code(r) << "\n";
  return r == JexResult::errNone;
}

namespace {

bool expect(const char* step, const JexResult& r) {
  if (r == JexResult::errNone) return true;
  std::cout << "load: set-up " << step << ": " << code(r) << "\n";
  return false;
}

bool addUser(BrokerProxy& broker, ConnectionID& connection, const std::string& name) {
  JexString user(name.c_str());
  Password password{JexString(kPassword)};
  UserInfo info;
  return expect("AddUser", broker.AddUser(connection, user, password, info));
}

// Binds the provider to the account (the broker command BIND_PROVIDER).
bool bindProvider(BrokerProxy& broker, ConnectionID& connection, const std::string& provider,
                  const std::string& account) {
  SimpleXML body;
  body.addValue("service", kService);
  body.addValue("provider", provider.c_str());
  body.addValue("user", account.c_str());
  MessageInfo command;
  command.setType(MessageType(JexString("BIND_PROVIDER")));
  command.setBody(JexString(body.getXML()));
  Recipient brokerItself;
  brokerItself.setType(Recipient::BROKER);
  return expect("BIND_PROVIDER", broker.SubmitMessage(connection, brokerItself, command));
}

// The number after the word in an "end" line.
long endFigure(const std::string& line, const char* word) {
  std::istringstream words(line);
  std::string w;
  while (words >> w)
    if (w == word) {
      long n = 0;
      words >> n;
      return n;
    }
  return 0;
}

// What the clients wrote, read back.
struct Events {
  std::set<std::string> sent;
  std::map<std::string, std::pair<std::string, std::string>> acked;  // id -> (count, text)
  std::map<std::string, int> acceptedOk;                             // id -> times accepted right
  std::map<std::string, std::vector<int>> takenBy;                   // id -> providers
  std::vector<std::set<std::string>> taken;                          // per provider
  long recovered = 0;
  long duplicates = 0;
  long lostReplies = 0;
  std::vector<std::string> errors;  // "error", "refused", "bad" lines
};

void readConsumer(const std::string& path, Events& e) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string kind, id;
    words >> kind >> id;
    if (kind == "sent") {
      e.sent.insert(id);
    } else if (kind == "ack") {
      std::string count, text;
      words >> count;
      std::getline(words >> std::ws, text);
      e.acked[id] = {count, text};
    } else if (kind == "accepted") {
      std::string how;
      words >> how;
      if (how == "ok")
        ++e.acceptedOk[id];
      else
        e.errors.push_back(path + ": " + line);
    } else if (kind == "duplicate") {
      ++e.duplicates;
    } else if (kind == "end") {
      e.lostReplies += endFigure(line, "unknown");
    } else if (kind == "error" || kind == "refused") {
      e.errors.push_back(path + ": " + line);
    }
  }
}

void readProvider(const std::string& path, int index, Events& e) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string kind, id, how;
    words >> kind >> id >> how;
    if (kind == "took") {
      e.takenBy[id].push_back(index);
      e.taken[index].insert(id);
      if (how == "recovered") ++e.recovered;
    } else if (kind == "end") {
      e.lostReplies += endFigure(line, "unknown");
    } else if (kind == "error") {
      e.errors.push_back(path + ": " + line);
    }
  }
}

// The identifiers ListJobs answers for the filter, in order (repeats kept).
bool listJobs(BrokerProxy& broker, ConnectionID& connection, JobInfo& filter, std::vector<std::string>& out) {
  std::vector<BaseConstruct*>* ids = JexList::getNewOUTVector();
  const JexResult& r = broker.ListJobs(connection, filter, ids);
  out = idTexts(*ids);
  JexList::deleteOUTVector(ids, "JobID");
  if (r == JexResult::errNone || r == JexResult::errNoJobs) return true;
  std::cout << "load: ListJobs: " << code(r) << "\n";
  return false;
}

class Checker {
 public:
  explicit Checker(Findings& f) : f_(f) {}
  // Counts a failed check and prints the first few of each kind.
  void fail(const std::string& kind, const std::string& detail) {
    ++f_.problems;
    if (++shown_[kind] <= 5) std::cout << "load: FAIL " << kind << ": " << detail << "\n";
  }
  void summary() {
    for (const auto& [kind, n] : shown_)
      if (n > 5) std::cout << "load: FAIL " << kind << ": " << n << " in all\n";
  }

 private:
  Findings& f_;
  std::map<std::string, long> shown_;
};

}  // namespace

bool setUp(const std::string& url, int consumers, int providers) {
  BrokerProxy broker(url.c_str());
  ConnectionID connection;
  if (!connectAdmin(broker, connection)) return false;
  bool ok = true;
  for (int i = 0; i < consumers && ok; ++i) ok = addUser(broker, connection, consumerUser(i));
  ok = ok && addUser(broker, connection, kProviderUser);

  JexString service(kService);
  std::vector<BaseConstruct*> noTypes;
  ServiceInfo info(&noTypes);
  info.setName(service);
  ok = ok && expect("AddService", broker.AddService(connection, service, info));

  TwoParameters in("text", "", "count", "0");
  TwoParameters out("result", "", "sum", "0");
  ServiceParameterList inputs(0, JexList(&in.elements), ServiceParameterList::INPUT_SERVICE_PARAMETER, service);
  ServiceParameterList outputs(0, JexList(&out.elements), ServiceParameterList::OUTPUT_SERVICE_PARAMETER, service);
  ok = ok && expect("SetServiceParameterList", broker.SetServiceParameterList(connection, service, inputs, outputs));

  for (int i = 0; i < providers && ok; ++i) {
    JexString name(providerName(i).c_str());
    JexString machine(""), application("");
    ProviderInfo provider;
    ok = expect("AddProvider", broker.AddProvider(connection, service, name, machine, application, provider)) &&
         bindProvider(broker, connection, providerName(i), kProviderUser);
  }
  broker.Disconnect(connection);
  return ok;
}

Findings verify(const std::string& url, const std::string& dir, int consumers, int providers) {
  Findings f;
  Checker check(f);
  Events e;
  e.taken.resize(static_cast<std::size_t>(providers));
  for (int i = 0; i < consumers; ++i) readConsumer(eventFile(dir, "consumer", i), e);
  for (int i = 0; i < providers; ++i) readProvider(eventFile(dir, "provider", i), i, e);
  f.acked = static_cast<long>(e.acked.size());
  f.recovered = e.recovered;
  f.duplicates = e.duplicates;
  f.lostReplies = e.lostReplies;
  for (const std::string& line : e.errors) check.fail("client", line);

  BrokerProxy broker(url.c_str());
  ConnectionID connection;
  if (!connectAdmin(broker, connection)) {
    ++f.problems;
    return f;
  }
  std::vector<std::string> all, history;
  JobInfo everything;
  JobInfo historyOnly;
  historyOnly.setState(JobInfo::JOB_STATE_HISTORY);
  if (!listJobs(broker, connection, everything, all) || !listJobs(broker, connection, historyOnly, history)) {
    ++f.problems;
    return f;
  }
  f.jobs = static_cast<long>(all.size());

  std::map<std::string, int> times;
  for (const std::string& id : all) ++times[id];
  const std::set<std::string> inHistory(history.begin(), history.end());
  for (const auto& [id, n] : times) {
    if (n != 1) check.fail("listed more than once", id);
    if (e.sent.count(id) == 0) check.fail("job no consumer sent", id);
  }
  for (const auto& [id, expected] : e.acked) {
    if (times.count(id) == 0)
      check.fail("acknowledged job lost", id);
    else if (inHistory.count(id) == 0)
      check.fail("acknowledged job not in HISTORY", id);
    if (e.acceptedOk[id] != 1) check.fail("results not accepted once by the consumer", id);
  }

  // Each job was taken by one provider, and the broker names that provider.
  for (const auto& [id, by] : e.takenBy)
    if (by.size() != 1) check.fail("job taken more than once", id + " (" + std::to_string(by.size()) + " times)");
  for (int p = 0; p < providers; ++p) {
    JobInfo byProvider;
    byProvider.setProvider(JexString(providerName(p).c_str()));
    std::vector<std::string> listed;
    if (!listJobs(broker, connection, byProvider, listed)) {
      ++f.problems;
      continue;
    }
    const std::set<std::string> brokerSays(listed.begin(), listed.end());
    for (const std::string& id : brokerSays)
      if (e.taken[p].count(id) == 0)
        check.fail("job processed by a provider that did not take it", id + " " + providerName(p));
    for (const std::string& id : e.taken[p])
      if (brokerSays.count(id) == 0)
        check.fail("job taken by a provider the broker does not name", id + " " + providerName(p));
  }

  // The results of every acknowledged job, read again (AcceptResults can be
  // repeated on a job in HISTORY).
  for (const auto& [id, expected] : e.acked) {
    if (times.count(id) == 0) continue;
    JobID job{JexString(id.c_str())};
    JobInfo info;
    Params results;
    JobParameterList list(results.vector());
    const JexResult& r = broker.AcceptResults(connection, job, &info, &list);
    const char* result = results.value("result");
    const char* sum = results.value("sum");
    if (!(r == JexResult::errNone))
      check.fail("AcceptResults", id + " " + code(r));
    else if (result == nullptr || sum == nullptr || expectedResult(expected.second) != result || expected.first != sum)
      check.fail("wrong results", id);
  }
  broker.Disconnect(connection);
  check.summary();
  return f;
}

}  // namespace jexbroker
