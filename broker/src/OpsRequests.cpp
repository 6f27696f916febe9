// The provider's side of jobs: offered requests, taking one, submitting its
// results; and the consumer taking the results.
#include <unordered_set>

#include "JobStore.h"
#include "Names.h"
#include "Ops.h"
#include "OpsLists.h"
#include "ParamStore.h"
#include "RecordIO.h"

namespace jexbroker {

namespace {

// QUEUED jobs of the provider's service whose preferred provider is empty, is
// this provider, or has no live connection: larger priority first, then
// older submission, then creation order. ?4 narrows to one job ('' for all).
const std::string& offeredSql() {
  static const std::string sql = std::string("SELECT ") + kJobColumns +
                                 " FROM jobs WHERE service = ?1 AND state = 1 AND (?4 = '' OR id = ?4) AND "
                                 "(preferred_provider = '' OR preferred_provider = ?2 OR NOT EXISTS (SELECT 1 FROM "
                                 "connections k WHERE k.kind = 2 AND k.service = jobs.service AND "
                                 "k.provider = jobs.preferred_provider AND k.last_seen_ms >= ?3)) "
                                 "ORDER BY priority DESC, submit_ms, seq";
  return sql;
}

std::vector<JobRow> offered(Call& c, const std::string& onlyId, bool first) {
  std::vector<JobRow> out;
  Query q = c.db.query(offeredSql().c_str(), c.me.service, c.me.provider, c.liveSince(), onlyId);
  while (q.next()) {
    out.push_back(jobFromRow(q));
    if (first) break;
  }
  return out;
}

void writeJobAndList(Call& c, const JobInfo& j, std::int64_t list) {
  c.out.top().record("jobInfo", "JobInfo", [&](Emitter& e) { writeJobInfo(e, j); });
  Document d(kJobParameterListDoc);
  writeJobParamList(d.root(), list >= 0 ? loadParams(c.db, list) : Params{}, j.id);
  c.out.cdataMember("parameterListAsString", d.finish());
}

void checkResults(Call& c, const JobRow& j, const JobParamList& results) {
  if (!results.jobId.empty() && results.jobId != j.id) throw Fail{Res::BadJobResults};
  checkParams(results.params, Res::BadJobResults);
  std::unordered_set<std::string> names;
  for (const Param& p : results.params)
    if (!names.insert(p.name).second) throw Fail{Res::BadJobResults};
  ResolvedTemplate t;
  if (resolveTemplate(c.db, j.service, true, t) != TemplateStatus::Ok) return;
  std::unordered_set<std::string> allowed;
  for (const Param& p : t.params) allowed.insert(p.name);
  for (const Param& p : results.params)
    if (!allowed.count(p.name)) throw Fail{Res::BadJobResults};
}

}  // namespace

void AcceptRequests(Call& c) {
  std::string conn = c.in.connectionId();
  // The client sends no job id; another client may name the job it wants.
  std::string wanted = c.in.has("jobID") ? c.in.jobId("jobID") : std::string();
  c.open(conn);
  c.requireProvider();
  if (!wanted.empty()) requireJob(c, wanted);
  std::vector<JobRow> jobs = offered(c, wanted, true);
  if (jobs.empty()) throw Fail{wanted.empty() ? Res::NoJobs : Res::JobNotAvailable};
  JobRow j = jobs.front();
  j.provider = c.me.provider;
  changeState(c, j, kProcessing);
  saveJob(c.db, j);
  writeJobAndList(c, j, j.paramsList);
}

void SubmitResults(Call& c) {
  std::string conn = c.in.connectionId();
  std::string id = c.in.jobId("jobID");
  JobInfo info = readJobInfo(c.in.record("jobInfo", kJobInfoClass));
  JobParamList results = readJobParamList(c.in.document("parameterListAsString", kJobParameterListDoc));
  c.open(conn);
  c.requireProvider();
  JobRow j = requireJob(c, id);
  bool mine = j.service == c.me.service && j.provider == c.me.provider;
  if (!mine || (j.state != kProcessing && j.state != kPaused)) throw Fail{Res::JobNotAvailable};
  if (!info.id.empty() && info.id != j.id) throw Fail{Res::BadJobInfo};
  if (!fitsText(info.status.name) || !fitsText(info.status.detail) || !fitsText(info.err.description))
    throw Fail{Res::BadJobInfo};
  checkResults(c, j, results);
  if (j.resultsList >= 0)
    replaceParams(c.db, j.resultsList, results.params, false);
  else
    j.resultsList = createParamList(c.db, results.params);
  j.status = info.status;
  j.err = info.err;
  changeState(c, j, j.err.severity < 0 ? kError : kDone);  // the top bit marks a fatal error
  if (j.ignoreResults) changeState(c, j, kHistory);
  saveJob(c.db, j);
  notifyOutcome(c, j);
}

void AcceptResults(Call& c) {
  std::string conn = c.in.connectionId();
  std::string id = c.in.jobId("jobID");
  c.open(conn);
  JobRow j = requireJob(c, id);
  requireOwner(c, j);
  if (j.state == kCancelled) throw Fail{Res::JobNotAvailable};
  if (!isFinal(j.state)) throw Fail{Res::JobNotFinished};
  if (j.state != kHistory) {
    changeState(c, j, kHistory);
    saveJob(c.db, j);
  }
  JobInfo shown = j;
  shown.state = j.doneState;  // as completed: DONE or ERROR
  writeJobAndList(c, shown, j.resultsList);
}

void ListRequests(Call& c) {
  c.open(c.in.connectionId());
  c.requireProvider();
  std::vector<std::string> ids;
  for (const JobRow& j : offered(c, std::string(), false)) ids.push_back(j.id);
  writeIdList(c, "result", "JobID", ids, Res::NoJobs);
}

void ListResults(Call& c) {
  c.open(c.in.connectionId());
  std::vector<std::string> ids =
      textColumn(c.db.query("SELECT id FROM jobs WHERE state IN (3, 4) AND ((?1 = 0 AND owner_id = ?2) OR "
                            "(?1 = 1 AND service = ?3 AND provider = ?4)) ORDER BY complete_ms, seq",
                            c.me.isProvider(), c.me.userId, c.me.service, c.me.provider));
  writeIdList(c, "result", "JobID", ids, Res::NoJobs);
}

}  // namespace jexbroker
