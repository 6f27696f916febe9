// A load provider: lists the requests offered to it, accepts one at a time,
// computes the results from the job's parameters and submits them naming
// the job. When a reply is lost (errUnknown), the broker may have given it a
// job it never heard of; it then asks for the jobs the broker has it
// processing and finishes those too.
//
// Events: "took ID" after AcceptRequests, "took ID recovered" for a job
// found that way, "done ID" once the results are in, "error ..." for an
// unexpected result, and an "end ..." summary.
#include <set>

#include "ClientSupport.h"

namespace jexbroker {

namespace {

class Provider {
 public:
  explicit Provider(const ClientArgs& args)
      : a_(args),
        name_(providerName(args.index)),
        log_(eventFile(args.dir, "provider", args.index)),
        broker_(args.url.c_str()) {}

  int run() {
    if (!connectRetrying(broker_, connection_, kProviderUser, name_, a_.drainAtMs, log_)) return 1;
    const std::string stopFile = a_.dir + "/stop";
    bool recover = false;
    while (nowMs() < a_.drainAtMs && errors_ == 0 && !fileExists(stopFile)) {
      if (recover) recover = !recoverMine();
      if (!serveNext(recover)) sleepMs(5);
    }
    broker_.Disconnect(connection_);
    log_.line("end took " + std::to_string(took_.size()) + " done " + std::to_string(done_) + " recovered " +
              std::to_string(recovered_) + " unknown " + std::to_string(unknown_) + " errors " +
              std::to_string(errors_));
    return errors_ == 0 ? 0 : 1;
  }

 private:
  void error(const std::string& what, const JexResult& r) {
    log_.line("error " + what + " " + code(r));
    ++errors_;
  }

  void lost(bool& recover) {
    ++unknown_;
    recover = true;
    sleepMs(20);
  }

  // Lists the requests and serves the first one offered; false when there
  // was nothing to do.
  bool serveNext(bool& recover) {
    std::vector<BaseConstruct*>* ids = JexList::getNewOUTVector();
    const JexResult& listed = broker_.ListRequests(connection_, ids);
    const std::size_t waiting = ids->size();
    JexList::deleteOUTVector(ids, "JobID");
    if (listed == JexResult::errUnknown) {
      lost(recover);
      return true;
    }
    if (listed == JexResult::errNoJobs || waiting == 0) return false;
    if (!(listed == JexResult::errNone)) {
      error("ListRequests", listed);
      return false;
    }

    JobID requested;
    JobInfo job;
    Params parameters;
    JobParameterList list(parameters.vector());
    const JexResult& accepted = broker_.AcceptRequests(connection_, requested, &job, &list);
    if (accepted == JexResult::errNoJobs) return true;  // another provider was faster
    if (accepted == JexResult::errUnknown) {
      lost(recover);
      return true;
    }
    if (!(accepted == JexResult::errNone)) {
      error("AcceptRequests", accepted);
      return true;
    }
    const std::string id = static_cast<const char*>(job.getID().getID());
    took(id, false);
    finish(id, job, parameters);
    return true;
  }

  void took(const std::string& id, bool recovered) {
    if (!took_.insert(id).second) {
      log_.line("error " + id + " taken twice");
      ++errors_;
    }
    log_.line("took " + id + (recovered ? " recovered" : ""));
  }

  // Computes and submits the results of a job this provider processes.
  void finish(const std::string& id, JobInfo& job, const Params& parameters) {
    const char* text = parameters.value("text");
    const char* count = parameters.value("count");
    if (text == nullptr || count == nullptr) {
      log_.line("error " + id + " arrived without its parameters");
      ++errors_;
      return;
    }
    bool resent = false;
    for (;;) {
      TwoParameters values("result", expectedResult(text), "sum", count);
      JobID jobID{JexString(id.c_str())};
      JexList entries(&values.elements);
      JobParameterList results(jobID, entries);
      JobStatus status(1, JexString("done"), JexString(""));
      status.setItemsDone(1);
      status.setPercentDone(100.0);
      job.setJobStatus(status);
      const JexResult& r = broker_.SubmitResults(connection_, jobID, job, results);
      if (r == JexResult::errNone || (resent && r == JexResult::errJobNotAvailable && doneByMe(id))) break;
      if (r == JexResult::errUnknown && nowMs() < a_.drainAtMs) {
        ++unknown_;
        resent = true;
        sleepMs(20);
        continue;
      }
      error("SubmitResults " + id, r);
      return;
    }
    ++done_;
    log_.line("done " + id);
  }

  // After a lost reply to SubmitResults: whether the first send took effect.
  bool doneByMe(const std::string& id) {
    for (;;) {
      JobID jobID{JexString(id.c_str())};
      JobInfo info;
      const JexResult& r = broker_.GetJobInfo(connection_, jobID, &info);
      if (r == JexResult::errUnknown && nowMs() < a_.drainAtMs) {
        sleepMs(20);
        continue;
      }
      const int state = info.getState();
      return r == JexResult::errNone && info.getProvider() == name_.c_str() &&
             (state == JobInfo::JOB_STATE_DONE || state == JobInfo::JOB_STATE_HISTORY);
    }
  }

  // Finishes the jobs the broker has this provider processing that it does
  // not know of (their AcceptRequests reply was lost); true when the list
  // could be read.
  bool recoverMine() {
    JobInfo filter;
    filter.setProvider(JexString(name_.c_str()));
    filter.setState(JobInfo::JOB_STATE_PROCESSING);
    std::vector<BaseConstruct*>* jobs = JexList::getNewOUTVector();
    const JexResult& listed = broker_.ListJobsInfo(connection_, filter, jobs);
    std::vector<std::string> mine;
    for (BaseConstruct* entry : *jobs)
      mine.emplace_back(static_cast<const char*>(static_cast<JobInfo*>(entry)->getID().getID()));
    JexList::deleteOUTVector(jobs, "JobInfo");
    if (listed == JexResult::errUnknown) {
      ++unknown_;
      sleepMs(20);
      return false;
    }
    if (!(listed == JexResult::errNone) && !(listed == JexResult::errNoJobs)) {
      error("ListJobsInfo", listed);
      return true;
    }
    for (const std::string& id : mine) {
      if (took_.count(id) != 0) continue;
      JobID jobID{JexString(id.c_str())};
      JobInfo job;
      Params parameters;
      JobParameterList list(parameters.vector());
      const JexResult& info = broker_.GetJobInfo(connection_, jobID, &job);
      const JexResult& params = broker_.GetJobParams(connection_, jobID, &list);
      if (info == JexResult::errUnknown || params == JexResult::errUnknown) {
        ++unknown_;
        return false;  // tried again on the next round
      }
      if (!(info == JexResult::errNone) || !(params == JexResult::errNone)) {
        error("GetJobInfo/GetJobParams " + id, info == JexResult::errNone ? params : info);
        return true;
      }
      ++recovered_;
      took(id, true);
      finish(id, job, parameters);
    }
    return true;
  }

  const ClientArgs& a_;
  const std::string name_;
  EventLog log_;
  BrokerProxy broker_;
  ConnectionID connection_;
  std::set<std::string> took_;
  int done_ = 0;
  int recovered_ = 0;
  int unknown_ = 0;
  int errors_ = 0;
};

}  // namespace

int runProvider(const ClientArgs& args) {
  Provider provider(args);
  return provider.run();
}

}  // namespace jexbroker
