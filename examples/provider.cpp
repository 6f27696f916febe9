// provider: serves one service as a provider for a bounded time.
//
//   provider URL USER PASSWORD SERVICE PROVIDER [JOBS [SECONDS]]
//
// Connects as the provider PROVIDER of SERVICE (all texts as UTF-8), then
// polls the broker's requests every 200 ms. For each request it accepts the
// job, computes its results from the input parameters and submits them:
// "result" (a string: the job's string parameters, upper-cased, joined by
// blanks) and "sum" (an integer: the sum of its integer parameters). It
// stops after JOBS jobs (1 by default; 0 means no limit) or SECONDS seconds
// (60 by default), whichever comes first, and disconnects. Prints one line
// per step. Exits with 0 when every step succeeded and, with a limit, that
// many jobs were served; 1 otherwise; 2 for a wrong command line.
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "jex/JexClientLib.h"

namespace {

const char* wire(const JexResult& result) { return result.getJexResult(); }

bool isString(const Parameter& p) { return p.getType().getPrimitiveType() == ParameterType::PRIM_TYPE_STRING; }
bool isInteger(const Parameter& p) { return p.getType().getPrimitiveType() == ParameterType::PRIM_TYPE_INT; }

// Accepts one request, computes its results and submits them; true when
// every call succeeded.
bool serveOne(BrokerProxy& broker, ConnectionID& connection) {
  JobID requested;  // named by AcceptRequests, which picks the job itself
  JobInfo job;
  std::vector<BaseConstruct*>* inputs = JexList::getNewOUTVector();
  JobParameterList parameters(inputs);
  const JexResult& accepted = broker.AcceptRequests(connection, requested, &job, &parameters);
  std::printf("accept: %s job=%s parameters=%d\n", wire(accepted), static_cast<const char*>(job.getID().getID()),
              parameters.size());
  if (!(accepted == JexResult::errNone)) {
    JexList::deleteOUTVector(inputs, "Parameter");
    return false;
  }

  std::string text;
  long sum = 0;
  for (int i = 0; i < parameters.size(); ++i) {
    const Parameter& p = parameters.elementAt(i);
    if (isString(p)) {
      if (!text.empty()) text += ' ';
      for (const char* c = p.getValue(); *c != '\0'; ++c)
        text += static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    } else if (isInteger(p)) {
      sum += std::strtol(p.getValue(), nullptr, 10);
    }
  }
  JexList::deleteOUTVector(inputs, "Parameter");
  const std::string sumText = std::to_string(sum);
  std::printf("compute: result=\"%s\" sum=%s\n", text.c_str(), sumText.c_str());

  Parameter result(JexString("result"), JexString(text.c_str()), ParameterType::kString, JexString("Result"),
                   JexString("The string parameters, upper-cased"), false);
  Parameter total(JexString("sum"), JexString(sumText.c_str()), ParameterType::kInteger, JexString("Sum"),
                  JexString("The sum of the integer parameters"), false);
  std::vector<BaseConstruct*> outputs{&result, &total};
  JobID id(job.getID());
  JexList outputList(&outputs);
  JobParameterList results(id, outputList);

  JobStatus status(1, JexString("done"), JexString(""));
  status.setItemsDone(1);
  status.setPercentDone(100.0);
  job.setJobStatus(status);
  job.setState(JobInfo::JOB_STATE_DONE);
  const JexResult& submitted = broker.SubmitResults(connection, id, job, results);
  std::printf("submit results: %s job=%s\n", wire(submitted), static_cast<const char*>(id.getID()));
  return submitted == JexResult::errNone;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6 || argc > 8) {
    std::fprintf(stderr, "usage: %s URL USER PASSWORD SERVICE PROVIDER [JOBS [SECONDS]]\n", argv[0]);
    return 2;
  }
  const int jobs = argc >= 7 ? std::atoi(argv[6]) : 1;
  const int seconds = argc == 8 ? std::atoi(argv[7]) : 60;
  if (jobs < 0 || seconds <= 0) {
    std::fprintf(stderr, "%s: JOBS must be 0 or more and SECONDS positive\n", argv[0]);
    return 2;
  }
  BrokerProxy broker(argv[1]);

  ConnectionInfo info;
  info.setType(ConnectionInfo::PROVIDER);
  info.setUserName(JexString(argv[2]));
  info.setPassword(Password(JexString(argv[3])));
  info.setService(JexString(argv[4]));
  info.setProvider(JexString(argv[5]));
  info.setApplication(JexString("provider"));
  char host[256] = "";
  if (gethostname(host, sizeof host - 1) == 0) info.setMachine(JexString(host));

  ConnectionID connection;
  const JexResult& connected = broker.Connect(&connection, info);
  std::printf("connect: %s connection=%s\n", wire(connected), static_cast<const char*>(connection.getID()));
  if (!(connected == JexResult::errNone)) return 1;

  bool ok = true;
  int served = 0;
  std::size_t lastWaiting = static_cast<std::size_t>(-1);  // shows the first poll
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (ok && (jobs == 0 || served < jobs) && std::chrono::steady_clock::now() < deadline) {
    std::vector<BaseConstruct*>* requests = JexList::getNewOUTVector();
    const JexResult& listed = broker.ListRequests(connection, requests);
    const std::size_t waiting = requests->size();
    JexList::deleteOUTVector(requests, "JobID");
    // An empty queue may be reported as "no jobs"; that is no failure.
    if (!(listed == JexResult::errNone) && !(listed == JexResult::errNoJobs)) {
      std::printf("requests: %s\n", wire(listed));
      ok = false;
      break;
    }
    if (waiting != lastWaiting) std::printf("requests: %s waiting=%zu\n", wire(listed), waiting);
    lastWaiting = waiting;
    if (waiting == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      continue;
    }
    ok = serveOne(broker, connection);
    if (ok) ++served;
    lastWaiting = static_cast<std::size_t>(-1);  // show the queue again after each job
  }
  std::printf("served: %d job(s)%s\n", served,
              ok && jobs != 0 && served < jobs ? " (time is up)" : "");

  const JexResult& closed = broker.Disconnect(connection);
  std::printf("disconnect: %s\n", wire(closed));
  return ok && (jobs == 0 || served == jobs) && closed == JexResult::errNone ? 0 : 1;
}
