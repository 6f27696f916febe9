// provider: serves one service as a provider for a bounded time.
//
//   provider [OPTIONS] URL USER SERVICE PROVIDER [JOBS [SECONDS]]
//
// Connects as the provider PROVIDER of SERVICE (all texts as UTF-8), then
// polls the broker's requests every 200 ms. For each request it accepts the
// job, computes its results from the input parameters and submits them:
// "result" (a string: the job's string parameters, upper-cased, joined by
// blanks) and "sum" (an integer: the sum of its integer parameters). It
// stops after JOBS jobs (1 by default; 0 means no limit) or SECONDS seconds
// (60 by default), whichever comes first, and disconnects. Prints one line
// per step. Exits with 0 when every step succeeded and, with a limit, that
// many jobs were served (and the messages asked for were received); 1
// otherwise; 2 for a wrong command line.
//
// Options:
//   --messages N   also wait for N messages sent to this provider; each is
//                  accepted and printed (default 0)
//   --work-ms N    after accepting a job, report it half done and work on it
//                  for N ms before submitting the results (default 0)
//   --poll-ms N    poll every N ms (default 200)
//   --password-file FILE
//                  the password is the first line of FILE; without it, the
//                  value of JEX_PASSWORD (never an argument, which other
//                  local users could read in the process list)
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ExamplePassword.h"
#include "jex/JexClientLib.h"

namespace {

const char* wire(const JexResult& result) { return result.getJexResult(); }

bool isString(const Parameter& p) { return p.getType().getPrimitiveType() == ParameterType::PRIM_TYPE_STRING; }
bool isInteger(const Parameter& p) { return p.getType().getPrimitiveType() == ParameterType::PRIM_TYPE_INT; }

// A local text shown as UTF-8.
std::string shown(const JexString& text) {
  JexString copy(text);
  copy.convertToUTF8();
  return static_cast<const char*>(copy);
}

const char* kindName(int kind) {
  switch (kind) {
    case Recipient::USER:
      return "user";
    case Recipient::PROVIDER:
      return "provider";
    case Recipient::BROKER:
      return "broker";
    default:
      return "sender";
  }
}

// Reports the job half done (the broker keeps the status with the job) and
// works on it for the given time; true when the report was taken.
bool work(BrokerProxy& broker, ConnectionID& connection, JobInfo& job, int workMs) {
  JobStatus status(1, JexString("working"), JexString(""));
  status.setPercentDone(50.0);
  job.setJobStatus(status);
  JobID id(job.getID());
  const JexResult& reported = broker.SetJobInfo(connection, id, job);
  std::printf("status: %s job=%s 50%% done (\"working\")\n", wire(reported), static_cast<const char*>(id.getID()));
  std::this_thread::sleep_for(std::chrono::milliseconds(workMs));
  return reported == JexResult::errNone;
}

// Accepts every message waiting for this provider and prints it; adds the
// number accepted to received. False when a call failed.
bool readMessages(BrokerProxy& broker, ConnectionID& connection, int& received) {
  std::vector<BaseConstruct*>* ids = JexList::getNewOUTVector();
  const JexResult& listed = broker.ListMyMessages(connection, ids);
  bool ok = listed == JexResult::errNone || listed == JexResult::errNoMessages;
  if (!ok) std::printf("messages: %s\n", wire(listed));
  for (std::size_t i = 0; ok && i < ids->size(); ++i) {
    MessageID id(*static_cast<MessageID*>((*ids)[i]));
    MessageInfo message;
    const JexResult& accepted = broker.AcceptMessage(connection, id, &message);
    std::printf("message: %s %s from %s %s, type %s, body \"%s\"\n", wire(accepted),
                static_cast<const char*>(id.getID()), kindName(message.getFrom().getType()),
                shown(message.getFrom().getName()).c_str(), static_cast<const char*>(message.getType().getType()),
                shown(message.getBody()).c_str());
    ok = accepted == JexResult::errNone;
    if (ok) ++received;
  }
  JexList::deleteOUTVector(ids, "MessageID");
  return ok;
}

// Accepts one request, computes its results and submits them; true when
// every call succeeded.
bool serveOne(BrokerProxy& broker, ConnectionID& connection, int workMs) {
  JobID requested;  // named by AcceptRequests, which picks the job itself
  JobInfo job;
  std::vector<BaseConstruct*>* inputs = JexList::getNewOUTVector();
  JobParameterList parameters(inputs);
  const JexResult& accepted = broker.AcceptRequests(connection, requested, &job, &parameters);
  std::printf("accept: %s job=%s name=\"%s\" parameters=%d\n", wire(accepted),
              static_cast<const char*>(job.getID().getID()), shown(job.getName()).c_str(), parameters.size());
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
  if (workMs > 0 && !work(broker, connection, job, workMs)) return false;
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

// The command line.
struct Options {
  int messages = 0;
  int workMs = 0;
  int pollMs = 200;
  int jobs = 1;
  int seconds = 60;
  const char* url = nullptr;
  const char* user = nullptr;
  std::string passwordFile;
  std::string password;
  const char* service = nullptr;
  const char* provider = nullptr;
};

// Reads the command line; false for a wrong one.
bool parse(int argc, char** argv, Options& o) {
  int i = 1;
  for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
    const std::string option = argv[i];
    if (i + 1 >= argc) return false;
    if (option == "--password-file") {
      o.passwordFile = argv[++i];
      continue;
    }
    const int value = std::atoi(argv[++i]);
    if (option == "--messages")
      o.messages = value;
    else if (option == "--work-ms")
      o.workMs = value;
    else if (option == "--poll-ms")
      o.pollMs = value;
    else
      return false;
  }
  const int rest = argc - i;
  if (rest < 4 || rest > 6) return false;
  o.url = argv[i];
  o.user = argv[i + 1];
  o.service = argv[i + 2];
  o.provider = argv[i + 3];
  if (rest >= 5) o.jobs = std::atoi(argv[i + 4]);
  if (rest == 6) o.seconds = std::atoi(argv[i + 5]);
  return example::readPassword(argv[0], o.passwordFile, o.password) && o.jobs >= 0 && o.seconds > 0 &&
         o.messages >= 0 && o.workMs >= 0 && o.pollMs > 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // lines show at once, also through a pipe
  Options o;
  if (!parse(argc, argv, o)) {
    std::fprintf(stderr,
                 "usage: %s [--messages N] [--work-ms N] [--poll-ms N] [--password-file FILE] URL USER SERVICE "
                 "PROVIDER [JOBS [SECONDS]]\n"
                 "  (JOBS 0 or more, SECONDS positive; the password from FILE, else from JEX_PASSWORD)\n",
                 argv[0]);
    return 2;
  }
  BrokerProxy broker(o.url);
  // An https broker whose certificate is signed by a CA of its own (as the
  // demo's is): JEX_CA_FILE names that CA's certificate (PEM).
  if (const char* caFile = std::getenv("JEX_CA_FILE")) {
    JexTlsOptions tls;
    tls.caFile = caFile;
    broker.setTlsOptions(tls);
  }

  ConnectionInfo info;
  info.setType(ConnectionInfo::PROVIDER);
  info.setUserName(JexString(o.user));
  info.setPassword(Password(JexString(o.password.c_str())));
  info.setService(JexString(o.service));
  info.setProvider(JexString(o.provider));
  info.setApplication(JexString("provider"));
  char host[256] = "";
  if (gethostname(host, sizeof host - 1) == 0) info.setMachine(JexString(host));

  ConnectionID connection;
  const JexResult& connected = broker.Connect(&connection, info);
  std::printf("connect: %s connection=%s\n", wire(connected), static_cast<const char*>(connection.getID()));
  if (!(connected == JexResult::errNone)) return 1;

  bool ok = true;
  int served = 0;
  int received = 0;
  std::size_t lastWaiting = static_cast<std::size_t>(-1);  // shows the first poll
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(o.seconds);
  for (;;) {
    const bool jobsDone = o.jobs != 0 && served >= o.jobs;
    const bool messagesDone = received >= o.messages;
    if (!ok || (jobsDone && messagesDone) || std::chrono::steady_clock::now() >= deadline) break;
    bool idle = true;
    if (!jobsDone) {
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
      if (waiting > 0) {
        ok = serveOne(broker, connection, o.workMs);
        if (ok) ++served;
        lastWaiting = static_cast<std::size_t>(-1);  // show the queue again after each job
        idle = false;
      }
    }
    if (ok && !messagesDone) {
      const int before = received;
      ok = readMessages(broker, connection, received);
      if (received != before) idle = false;
    }
    if (ok && idle) std::this_thread::sleep_for(std::chrono::milliseconds(o.pollMs));
  }
  std::printf("served: %d job(s)%s\n", served, ok && o.jobs != 0 && served < o.jobs ? " (time is up)" : "");
  if (o.messages > 0)
    std::printf("received: %d message(s)%s\n", received, ok && received < o.messages ? " (time is up)" : "");

  const JexResult& closed = broker.Disconnect(connection);
  std::printf("disconnect: %s\n", wire(closed));
  return ok && (o.jobs == 0 || served == o.jobs) && received >= o.messages && closed == JexResult::errNone ? 0 : 1;
}
