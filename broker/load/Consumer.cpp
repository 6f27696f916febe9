// A load consumer: submits jobs with proposed identifiers of its own,
// resending a job whose reply was lost, keeps a bounded number of jobs
// outstanding, and accepts and checks the results of its finished jobs.
//
// Events: "sent ID" before each first send, "ack ID COUNT TEXT" for a job
// the broker acknowledged (NOERR, or DUPLICATE_JOB_ID for a resend, which
// says the lost first send took effect; "duplicate ID" goes before the
// "ack" then), "refused ID CODE", "accepted ID
// ok|bad" after AcceptResults, "error ..." for an unexpected result, and an
// "end ..." summary.
#include <map>
#include <set>

#include "ClientSupport.h"

namespace jexbroker {

namespace {

struct Job {
  std::string text;
  int count = 0;
};

class Consumer {
 public:
  explicit Consumer(const ClientArgs& args)
      : a_(args), log_(eventFile(args.dir, "consumer", args.index)), broker_(args.url.c_str()) {}

  int run() {
    if (!connectRetrying(broker_, connection_, consumerUser(a_.index), "", a_.drainAtMs, log_)) return 1;
    while (nowMs() < a_.stopAtMs && errors_ == 0) {
      if (static_cast<int>(outstanding_.size()) < a_.outstanding) {
        submitNext();
      } else if (!collect()) {
        sleepMs(5);
      }
    }
    while (!outstanding_.empty() && nowMs() < a_.drainAtMs && errors_ == 0) {
      if (!collect()) sleepMs(10);
    }
    broker_.Disconnect(connection_);
    log_.line("end sent " + std::to_string(next_) + " acked " + std::to_string(acked_) + " accepted " +
              std::to_string(accepted_) + " outstanding " + std::to_string(outstanding_.size()) + " unknown " +
              std::to_string(unknown_) + " errors " + std::to_string(errors_));
    return errors_ == 0 && outstanding_.empty() ? 0 : 1;
  }

 private:
  void error(const std::string& what, const JexResult& r) {
    log_.line("error " + what + " " + code(r));
    ++errors_;
  }

  void submitNext() {
    const std::string id = "c" + std::to_string(a_.index) + "-" + std::to_string(next_);
    Job job{"job " + id + " of consumer " + std::to_string(a_.index), next_ % 1000};
    ++next_;
    sent_.insert(id);
    log_.line("sent " + id);
    bool resent = false;
    JexString service(kService);
    for (;;) {
      TwoParameters values("text", job.text, "count", std::to_string(job.count));
      JobParameterList parameters(&values.elements);
      JobInfo info;
      info.setID(JobID(JexString(id.c_str())));
      JobID created;
      const JexResult& r = broker_.SubmitJob(connection_, service, info, parameters, &created);
      if (r == JexResult::errNone || (resent && r == JexResult::errJobDuplicateID)) {
        if (r == JexResult::errNone && !(created.getID() == id.c_str())) {
          log_.line("error SubmitJob answered " + std::string(created.getID()) + " for " + id);
          ++errors_;
          return;
        }
        if (r == JexResult::errJobDuplicateID) log_.line("duplicate " + id);
        outstanding_[id] = job;
        ++acked_;
        log_.line("ack " + id + " " + std::to_string(job.count) + " " + job.text);
        return;
      }
      if (r == JexResult::errUnknown && nowMs() < a_.drainAtMs) {
        ++unknown_;
        resent = true;
        sleepMs(20);
        continue;
      }
      log_.line("refused " + id + " " + code(r));
      ++errors_;
      return;
    }
  }

  // Accepts the results of every finished job; false when there were none.
  bool collect() {
    std::vector<BaseConstruct*>* ids = JexList::getNewOUTVector();
    const JexResult& listed = broker_.ListResults(connection_, ids);
    const std::vector<std::string> done = idTexts(*ids);
    JexList::deleteOUTVector(ids, "JobID");
    if (listed == JexResult::errUnknown) {
      ++unknown_;
      sleepMs(20);
      return false;
    }
    if (listed == JexResult::errNoJobs) return false;
    if (!(listed == JexResult::errNone)) {
      error("ListResults", listed);
      return false;
    }
    for (const std::string& id : done) accept(id);
    return !done.empty();
  }

  void accept(const std::string& id) {
    auto it = outstanding_.find(id);
    if (it == outstanding_.end() && sent_.count(id) == 0) {
      log_.line("error ListResults listed " + id + ", which this consumer never sent");
      ++errors_;
      return;
    }
    for (;;) {
      JobID job{JexString(id.c_str())};
      JobInfo info;
      Params results;
      JobParameterList list(results.vector());
      const JexResult& r = broker_.AcceptResults(connection_, job, &info, &list);
      if (r == JexResult::errUnknown && nowMs() < a_.drainAtMs) {
        ++unknown_;
        sleepMs(20);
        continue;
      }
      if (!(r == JexResult::errNone)) {
        error("AcceptResults " + id, r);
        return;
      }
      bool right = false;
      if (it != outstanding_.end()) {
        const char* result = results.value("result");
        const char* sum = results.value("sum");
        right = result != nullptr && sum != nullptr && expectedResult(it->second.text) == result &&
                std::to_string(it->second.count) == sum && info.getID().getID() == id.c_str() &&
                list.getJobID().getID() == id.c_str();
        outstanding_.erase(it);
      }
      log_.line("accepted " + id + (right ? " ok" : " bad"));
      if (!right) ++errors_;
      ++accepted_;
      return;
    }
  }

  const ClientArgs& a_;
  EventLog log_;
  BrokerProxy broker_;
  ConnectionID connection_;
  std::map<std::string, Job> outstanding_;
  std::set<std::string> sent_;
  int next_ = 0;
  int acked_ = 0;
  int accepted_ = 0;
  int unknown_ = 0;
  int errors_ = 0;
};

}  // namespace

int runConsumer(const ClientArgs& args) {
  Consumer consumer(args);
  return consumer.run();
}

}  // namespace jexbroker
