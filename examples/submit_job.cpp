// submit_job: submits jobs to a service and follows them to their end.
//
//   submit_job [OPTIONS] URL USER SERVICE [SECONDS]
//
// Connects as a user (name, password and service name as UTF-8), submits a
// job with two parameters ("text", a string, and "count", an integer) to the
// service, asks for the job's record every half second until the job is
// done or failed (at most SECONDS, 30 by default), and disconnects. Without
// options the results are left with the broker (nothing is accepted).
//
// Options (all texts as UTF-8):
//   --name NAME        the job's name (default "submit_job example"); given
//                      several times, one job per name, submitted together
//                      and followed together; job k (from 0) has count 3 + k
//   --text TEXT        the "text" parameter (default "hello broker")
//   --accept           accept the results of each job once it is done, check
//                      them ("result" the text upper-cased, "sum" the count)
//                      and print them; the job is then history
//   --message-to P     after the jobs, send provider P of SERVICE a message
//   --message TEXT     its body (default "thank you")
//   --poll-ms N        ask for the job records every N ms (default 500)
//   --trace            print every call to standard error: its result, how it
//                      failed, the milliseconds of its phases, and the request
//                      and reply texts (passwords masked)
//   --password-file FILE
//                      the password is the first line of FILE; without it,
//                      the value of JEX_PASSWORD (never an argument, which
//                      other local users could read in the process list)
// An https broker whose
// certificate a CA of its own signed is checked against JEX_CA_FILE.
//
// Prints one line per step, and one line for each state a job is seen in; a
// state the job went through between two looks is shown from the job's
// record (its submission or start time). Exits with 0 when every step
// succeeded and every job was done (and, with --accept, its results were
// right), 1 otherwise, and 2 for a wrong command line.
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

const char* stateName(int state) {
  switch (state) {
    case JobInfo::JOB_STATE_UNKNOWN:
      return "unknown";
    case JobInfo::JOB_STATE_LIMBO:
      return "limbo";
    case JobInfo::JOB_STATE_QUEUED:
      return "queued";
    case JobInfo::JOB_STATE_PROCESSING:
      return "processing";
    case JobInfo::JOB_STATE_DONE:
      return "done";
    case JobInfo::JOB_STATE_ERROR:
      return "error";
    case 5:
      return "paused";  // the broker's number; the library has no constant for it
    case JobInfo::JOB_STATE_CANCELLED:
      return "cancelled";
    case JobInfo::JOB_STATE_HISTORY:
      return "history";
    default:
      return "other";
  }
}

// A text given as UTF-8, held as local text.
JexString local(const char* utf8) {
  JexString text(utf8);
  text.convertToMultiByte();
  return text;
}

// A local text shown as UTF-8.
std::string shown(const JexString& text) {
  JexString copy(text);
  copy.convertToUTF8();
  return static_cast<const char*>(copy);
}

std::string upper(const char* text) {
  std::string out;
  for (const char* c = text; *c != '\0'; ++c) out += static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
  return out;
}

// A time the broker has set, or false for one not reached yet (the epoch).
bool reached(const JexDate& date) { return date.getYear() > 1970; }

// The time of day with its zone (the broker gives UTC).
std::string clock(const JexDate& date) {
  char text[48];
  const int zh = date.getTimeZoneHours(), zm = date.getTimeZoneMinutes();
  if (zh == 0 && zm == 0)
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d UTC", date.getHour(), date.getMinute(), date.getSecond(),
                  date.getMilliSeconds());
  else
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d %+03d:%02d", date.getHour(), date.getMinute(),
                  date.getSecond(), date.getMilliSeconds(), zh, zm < 0 ? -zm : zm);
  return text;
}

struct Options {
  std::vector<std::string> names;
  std::string text = "hello broker";
  bool accept = false;
  bool trace = false;
  std::string messageTo;
  std::string message = "thank you";
  int pollMs = 500;
  int seconds = 30;
  const char* url = nullptr;
  const char* user = nullptr;
  std::string passwordFile;
  std::string password;
  const char* service = nullptr;
};

// One submitted job as this program follows it.
struct Tracked {
  JobID id;
  JexString name;  // local text, as submitted
  int count = 0;
  int lastState = JobInfo::JOB_STATE_UNKNOWN - 1;  // no state seen yet
  bool finished = false;
  bool ok = false;
};

bool submit(BrokerProxy& broker, ConnectionID& connection, const Options& o, Tracked& job) {
  const std::string countText = std::to_string(job.count);
  Parameter text(JexString("text"), local(o.text.c_str()), ParameterType::kString, JexString("Text"),
                 JexString("A text to work on"), true);
  Parameter count(JexString("count"), JexString(countText.c_str()), ParameterType::kInteger, JexString("Count"),
                  JexString("How often"), true);
  std::vector<BaseConstruct*> elements{&text, &count};
  JobParameterList parameters(&elements);

  JobInfo info;
  info.setName(job.name);
  JexString serviceName(o.service);
  const JexResult& submitted = broker.SubmitJob(connection, serviceName, info, parameters, &job.id);
  std::printf("submit: %s job=%s name=\"%s\" text=\"%s\" count=%d\n", wire(submitted),
              static_cast<const char*>(job.id.getID()), shown(job.name).c_str(), o.text.c_str(), job.count);
  return submitted == JexResult::errNone;
}

// Accepts the results of a done job, checks and prints them, and shows the
// state the job is in afterwards.
bool acceptResults(BrokerProxy& broker, ConnectionID& connection, const Options& o, Tracked& job) {
  JobInfo info;
  std::vector<BaseConstruct*>* values = JexList::getNewOUTVector();
  JobParameterList results(values);
  const JexResult& accepted = broker.AcceptResults(connection, job.id, &info, &results);
  const std::string result = static_cast<const char*>(results.getParameter(JexString("result")).getValue());
  const std::string sum = static_cast<const char*>(results.getParameter(JexString("sum")).getValue());
  JexList::deleteOUTVector(values, "Parameter");
  const std::string expected = upper(local(o.text.c_str()));
  const bool right = result == expected && sum == std::to_string(job.count) && info.getName() == job.name;
  std::printf("accept results: %s job=%s name=\"%s\" result=\"%s\" sum=%s (%s)\n", wire(accepted),
              static_cast<const char*>(job.id.getID()), shown(info.getName()).c_str(),
              shown(JexString(result.c_str())).c_str(), sum.c_str(), right ? "as expected" : "NOT as expected");
  if (!(accepted == JexResult::errNone) || !right) return false;

  JobInfo after;
  const JexResult& asked = broker.GetJobInfo(connection, job.id, &after);
  std::printf("state: %d (%s) job=%s\n", after.getState(), stateName(after.getState()),
              static_cast<const char*>(job.id.getID()));
  return asked == JexResult::errNone && after.getState() == JobInfo::JOB_STATE_HISTORY;
}

// Looks at the job once; prints each new state (and, from the record, the
// states it went through between two looks). Marks the job finished when it
// is done or has failed.
bool look(BrokerProxy& broker, ConnectionID& connection, const Options& o, Tracked& job) {
  JobInfo current;
  const JexResult& asked = broker.GetJobInfo(connection, job.id, &current);
  const char* id = job.id.getID();
  if (!(asked == JexResult::errNone)) {
    std::printf("job info: %s job=%s\n", wire(asked), id);
    return false;
  }
  const int state = current.getState();
  if (state == job.lastState) return true;
  const bool final = state == JobInfo::JOB_STATE_DONE || state == JobInfo::JOB_STATE_ERROR;
  if (job.lastState < JobInfo::JOB_STATE_QUEUED && state > JobInfo::JOB_STATE_QUEUED &&
      reached(current.getSubmitTime()))
    std::printf("state: 1 (queued) job=%s, from the job record: submitted at %s\n", id,
                clock(current.getSubmitTime()).c_str());
  if (job.lastState < JobInfo::JOB_STATE_PROCESSING && final && reached(current.getStartTime()))
    std::printf("state: 2 (processing) job=%s provider=%s, from the job record: started at %s\n", id,
                shown(current.getProvider()).c_str(), clock(current.getStartTime()).c_str());
  if (state == JobInfo::JOB_STATE_PROCESSING)
    std::printf("state: 2 (processing) job=%s provider=%s\n", id, shown(current.getProvider()).c_str());
  else
    std::printf("state: %d (%s) job=%s\n", state, stateName(state), id);
  job.lastState = state;

  if (state == JobInfo::JOB_STATE_ERROR) {
    std::printf("job error: %s job=%s\n", shown(current.getJobError().getDescription()).c_str(), id);
    job.finished = true;
  } else if (state == JobInfo::JOB_STATE_DONE) {
    job.finished = true;
    job.ok = !o.accept || acceptResults(broker, connection, o, job);
  } else if (state != JobInfo::JOB_STATE_QUEUED && state != JobInfo::JOB_STATE_PROCESSING) {
    job.finished = true;  // paused, cancelled or gone to history elsewhere: not followed further
  }
  return true;
}

// Follows every job until each has finished or the time is up; true when
// all ended well.
bool follow(BrokerProxy& broker, ConnectionID& connection, const Options& o, std::vector<Tracked>& jobs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(o.seconds);
  for (;;) {
    bool open = false;
    for (Tracked& job : jobs) {
      if (job.finished) continue;
      if (!look(broker, connection, o, job)) return false;
      open = open || !job.finished;
    }
    if (!open) break;
    if (std::chrono::steady_clock::now() >= deadline) {
      std::printf("timeout: jobs not finished after %d s\n", o.seconds);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(o.pollMs));
  }
  for (const Tracked& job : jobs)
    if (!job.ok) return false;
  return true;
}

bool sendMessage(BrokerProxy& broker, ConnectionID& connection, const Options& o) {
  Recipient to;
  to.setType(Recipient::PROVIDER);
  to.setName(local(o.messageTo.c_str()));
  to.setService(local(o.service));
  MessageInfo message;
  message.setType(MessageType::USER_INFO);
  message.setBody(local(o.message.c_str()));
  const JexResult& sent = broker.SubmitMessage(connection, to, message);
  std::printf("message: %s to provider %s of %s, type USER_INFO, body \"%s\"\n", wire(sent), o.messageTo.c_str(),
              o.service, o.message.c_str());
  return sent == JexResult::errNone;
}

// Reads the command line; false for a wrong one.
bool parse(int argc, char** argv, Options& o) {
  int i = 1;
  for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
    const std::string option = argv[i];
    if (option == "--accept") {
      o.accept = true;
      continue;
    }
    if (option == "--trace") {
      o.trace = true;
      continue;
    }
    if (i + 1 >= argc) return false;
    const char* value = argv[++i];
    if (option == "--name")
      o.names.push_back(value);
    else if (option == "--text")
      o.text = value;
    else if (option == "--message-to")
      o.messageTo = value;
    else if (option == "--message")
      o.message = value;
    else if (option == "--poll-ms")
      o.pollMs = std::atoi(value);
    else if (option == "--password-file")
      o.passwordFile = value;
    else
      return false;
  }
  const int rest = argc - i;
  if (rest != 3 && rest != 4) return false;
  o.url = argv[i];
  o.user = argv[i + 1];
  o.service = argv[i + 2];
  if (rest == 4) o.seconds = std::atoi(argv[i + 3]);
  if (o.names.empty()) o.names.push_back("submit_job example");
  return example::readPassword(argv[0], o.passwordFile, o.password) && o.seconds > 0 && o.pollMs > 0;
}

// One call as --trace shows it.
void printTrace(const JexTraceEvent& e) {
  const JexPhaseTimes& t = e.times;
  std::fprintf(stderr,
               "trace: %s %s in %ld ms (encode %.2f, resolve %.2f, connect %.2f, tls %.2f, send %.2f, "
               "first byte %.2f, read %.2f, parse %.2f, decode %.2f)\n",
               e.operation.c_str(), e.result ? wire(*e.result) : "(raised)", e.failure.elapsedMs, t.encodeMs,
               t.resolveMs, t.connectMs, t.tlsMs, t.sendMs, t.firstByteMs, t.readMs, t.parseMs, t.decodeMs);
  if (e.failure.failed())
    std::fprintf(stderr, "trace:   failed in phase %s: %s\n", JexCallFailure::phaseName(e.failure.phase),
                 e.failure.detail.c_str());
  std::fprintf(stderr, "trace:   request: %s\ntrace:   reply: %s\n", e.request.c_str(), e.reply.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // lines show at once, also through a pipe
  Options o;
  if (!parse(argc, argv, o)) {
    std::fprintf(stderr,
                 "usage: %s [--name NAME]... [--text TEXT] [--accept] [--message-to PROVIDER [--message TEXT]]\n"
                 "       [--poll-ms N] [--trace] [--password-file FILE] URL USER SERVICE [SECONDS]\n"
                 "  (SECONDS and N positive; the password from FILE, else from JEX_PASSWORD)\n",
                 argv[0]);
    return 2;
  }
  BrokerProxy broker(o.url);
  if (o.trace) broker.setTraceHook(&printTrace);
  // An https broker whose certificate is signed by a CA of its own (as the
  // demo's is): JEX_CA_FILE names that CA's certificate (PEM).
  if (const char* caFile = std::getenv("JEX_CA_FILE")) {
    JexTlsOptions tls;
    tls.caFile = caFile;
    broker.setTlsOptions(tls);
  }

  ConnectionInfo info;
  info.setType(ConnectionInfo::USER);
  info.setUserName(JexString(o.user));
  info.setPassword(Password(JexString(o.password.c_str())));
  info.setApplication(JexString("submit_job"));
  char host[256] = "";
  if (gethostname(host, sizeof host - 1) == 0) info.setMachine(JexString(host));

  ConnectionID connection;
  const JexResult& connected = broker.Connect(&connection, info);
  std::printf("connect: %s connection=%s\n", wire(connected), static_cast<const char*>(connection.getID()));
  if (!(connected == JexResult::errNone)) return 1;

  std::vector<Tracked> jobs(o.names.size());
  bool ok = true;
  for (std::size_t k = 0; k < jobs.size() && ok; ++k) {
    jobs[k].name = local(o.names[k].c_str());
    jobs[k].count = 3 + static_cast<int>(k);
    ok = submit(broker, connection, o, jobs[k]);
  }
  ok = ok && follow(broker, connection, o, jobs);
  if (ok && !o.messageTo.empty()) ok = sendMessage(broker, connection, o);

  const JexResult& closed = broker.Disconnect(connection);
  std::printf("disconnect: %s\n", wire(closed));
  return ok && closed == JexResult::errNone ? 0 : 1;
}
