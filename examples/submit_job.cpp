// submit_job: submits one job to a service and follows it to its end.
//
//   submit_job URL USER PASSWORD SERVICE [SECONDS]
//
// Connects as a user (name, password and service name as UTF-8), submits a
// job with two parameters ("text", a string, and "count", an integer) to the
// service, asks for the job's record every half second until the job is
// done or failed (at most SECONDS, 30 by default), and disconnects. The
// results are left with the broker (nothing is accepted). Prints one line
// per step, and one line for each state the job is seen in. Exits with 0
// when every step succeeded and the job was done, 1 otherwise, and 2 for a
// wrong command line.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "jex/JexClientLib.h"

namespace {

const char* wire(const JexResult& result) { return result.getJexResult(); }

const char* stateName(int state) {
  switch (state) {
    case JobInfo::JOB_STATE_UNKNOWN: return "unknown";
    case JobInfo::JOB_STATE_LIMBO: return "limbo";
    case JobInfo::JOB_STATE_QUEUED: return "queued";
    case JobInfo::JOB_STATE_PROCESSING: return "processing";
    case JobInfo::JOB_STATE_DONE: return "done";
    case JobInfo::JOB_STATE_ERROR: return "error";
    case JobInfo::JOB_STATE_PAUSED: return "paused or cancelled";
    case JobInfo::JOB_STATE_HISTORY: return "history";
    default: return "other";
  }
}

// Submits the job and follows it; true when it ended done.
bool runJob(BrokerProxy& broker, ConnectionID& connection, const char* service, int seconds) {
  Parameter text(JexString("text"), JexString("hello broker"), ParameterType::kString, JexString("Text"),
                 JexString("A text to work on"), true);
  Parameter count(JexString("count"), JexString("3"), ParameterType::kInteger, JexString("Count"),
                  JexString("How often"), true);
  std::vector<BaseConstruct*> elements{&text, &count};
  JobParameterList parameters(&elements);

  JobInfo info;
  info.setName(JexString("submit_job example"));
  JexString serviceName(service);
  JobID job;
  const JexResult& submitted = broker.SubmitJob(connection, serviceName, info, parameters, &job);
  std::printf("submit: %s job=%s\n", wire(submitted), static_cast<const char*>(job.getID()));
  if (!(submitted == JexResult::errNone)) return false;

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int lastState = JobInfo::JOB_STATE_UNKNOWN - 1;  // no state seen yet
  for (;;) {
    JobInfo current;
    const JexResult& asked = broker.GetJobInfo(connection, job, &current);
    if (!(asked == JexResult::errNone)) {
      std::printf("job info: %s\n", wire(asked));
      return false;
    }
    const int state = current.getState();
    if (state != lastState) {
      std::printf("state: %d (%s)\n", state, stateName(state));
      lastState = state;
    }
    if (state == JobInfo::JOB_STATE_DONE) return true;
    if (state == JobInfo::JOB_STATE_ERROR) {
      std::printf("job error: %s\n", static_cast<const char*>(current.getJobError().getDescription()));
      return false;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      std::printf("timeout: job not finished after %d s\n", seconds);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 && argc != 6) {
    std::fprintf(stderr, "usage: %s URL USER PASSWORD SERVICE [SECONDS]\n", argv[0]);
    return 2;
  }
  const int seconds = argc == 6 ? std::atoi(argv[5]) : 30;
  if (seconds <= 0) {
    std::fprintf(stderr, "%s: SECONDS must be a positive number\n", argv[0]);
    return 2;
  }
  BrokerProxy broker(argv[1]);

  ConnectionInfo info;
  info.setType(ConnectionInfo::USER);
  info.setUserName(JexString(argv[2]));
  info.setPassword(Password(JexString(argv[3])));
  info.setApplication(JexString("submit_job"));
  char host[256] = "";
  if (gethostname(host, sizeof host - 1) == 0) info.setMachine(JexString(host));

  ConnectionID connection;
  const JexResult& connected = broker.Connect(&connection, info);
  std::printf("connect: %s connection=%s\n", wire(connected), static_cast<const char*>(connection.getID()));
  if (!(connected == JexResult::errNone)) return 1;

  const bool done = runJob(broker, connection, argv[4], seconds);

  const JexResult& closed = broker.Disconnect(connection);
  std::printf("disconnect: %s\n", wire(closed));
  return done && closed == JexResult::errNone ? 0 : 1;
}
