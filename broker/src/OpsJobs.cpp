// The consumer's side of jobs: creating, parameters, starting, control,
// records, batches and listing with a filter.
#include <algorithm>

#include "Catalog.h"
#include "JobStore.h"
#include "Mailbox.h"
#include "Names.h"
#include "Ops.h"
#include "ParamStore.h"
#include "RecordIO.h"

namespace jexbroker {

namespace {

// The members of a JobInfo that a client sets, checked.
void checkClientMembers(const JobInfo& in) {
  if (in.name.size() > kMaxJobName || !fitsText(in.preferred) || !fitsShort(in.consumer)) throw Fail{Res::BadJobInfo};
}

void applyClientMembers(Call& c, JobRow& j, const JobInfo& in) {
  j.priority = in.priority;
  j.preferred = in.preferred;
  j.consumer = in.consumer.empty() ? c.me.application : in.consumer;
  j.name = in.name;
  j.ignoreResults = in.ignoreResults;
  j.notify = in.notify;
}

// A new job in LIMBO for the caller, after the checks every way of creating
// a job shares; not yet stored.
JobRow newJob(Call& c, const std::string& service, const JobInfo& in, int updateCount = 0) {
  requireService(c.db, service);
  if (!in.service.empty() && in.service != service) throw Fail{Res::BadJobInfo};
  if (updateCount < 0) throw Fail{Res::BadJobInfo};
  checkProposedId(in.id);
  checkClientMembers(in);
  if (!in.id.empty() && loadJob(c.db, in.id)) throw Fail{Res::DuplicateJobId};
  if (!in.preferred.empty() && !providerExists(c.db, service, in.preferred)) throw Fail{Res::ProviderNotCapable};
  checkNotify(in.notify);
  JobRow j;
  j.id = in.id;
  j.service = service;
  j.user = c.me.user;
  j.ownerId = c.me.userId;
  j.updateCount = updateCount;
  applyClientMembers(c, j, in);
  j.state = kLimbo;
  j.stateMs = c.now;
  return j;
}

void checkJobParams(const JobParamList& l, const std::string& jobId) {
  if (!l.jobId.empty() && l.jobId != jobId) throw Fail{Res::BadJobParameters};
  checkParams(l.params, Res::BadJobParameters);
}

// Creates a job straight into QUEUED with its parameters.
JobRow submitQueued(Call& c, JobRow j, const JobParamList& params) {
  checkJobParams(params, j.id);
  queueChecks(c, j, params.params);
  changeState(c, j, kQueued);
  j.paramsList = createParamList(c.db, params.params);
  insertJob(c.db, j);
  return j;
}

void writeJobId(Call& c, const char* member, const std::string& id) {
  c.out.top().record(member, "JobID", [&](Emitter& e) { writeId(e, id); });
}

// Opens the call and loads a job the caller owns (or administers).
JobRow ownJob(Call& c, const std::string& conn, const std::string& id) {
  c.open(conn);
  JobRow j = requireJob(c, id);
  requireOwner(c, j);
  return j;
}

bool hasWorkingProvider(const JobRow& j) {
  return !j.provider.empty() && (j.state == kProcessing || j.state == kPaused);
}

// The condition on the jobs the caller may read that match the filter. Only
// the members the filter sets take part (the values are always bound, as
// ?1 to ?14), so that a plain listing tests nothing else per row.
std::string filterCondition(const JobInfo& f) {
  std::string sql = " FROM jobs WHERE ";
  auto add = [&](bool set, const char* condition) {
    if (set) {
      sql += condition;
      sql += " AND ";
    }
  };
  add(!f.id.empty(), "id = ?1");
  add(!f.batchId.empty(), "batch_id = ?2");
  add(!f.service.empty(), "service = ?3");
  add(!f.provider.empty(), "provider = ?4");
  add(!f.preferred.empty(), "preferred_provider = ?5");
  add(!f.consumer.empty(), "consumer = ?6");
  add(!f.user.empty(), "user_name = ?7");
  add(!f.name.empty(), "name = ?8");
  add(f.priority != 0, "priority = ?9");
  add(f.state != 0 && f.state != -1, "state = ?10");
  sql += "(?11 = 1 OR owner_id = ?12 OR (?13 = 1 AND service = ?14))";
  return sql;
}

Query filteredQuery(Call& c, const JobInfo& f, const std::string& sql) {
  return c.db.query(sql.c_str(), f.id, f.batchId, f.service, f.provider, f.preferred, f.consumer, f.user, Blob{f.name},
                    f.priority, f.state, c.me.admin, c.me.userId, c.me.isProvider(), c.me.service);
}

std::int64_t countFilteredJobs(Call& c, const JobInfo& f) {
  Query q = filteredQuery(c, f, "SELECT count(*)" + filterCondition(f));
  return q.next() ? q.i(0) : 0;
}

// Calls each(row) for the filtered jobs; NO_JOBS when there is none. The
// row is reused from one job to the next, so that a long list costs no
// allocation per job.
template <class Each>
void forEachFilteredJob(Call& c, const JobInfo& f, Each each) {
  Query q = filteredQuery(c, f, std::string("SELECT ") + kJobColumns + filterCondition(f) + " ORDER BY seq");
  JobRow row;
  bool any = false;
  while (q.next()) {
    readJobRow(q, row);
    each(static_cast<const JobRow&>(row));
    any = true;
  }
  if (!any) throw Fail{Res::NoJobs};
}

// A job list document written straight into the reply's member. Once the
// first entry is written, the reply makes room for all of them at its size
// (and a quarter more, for longer ones), so that a long list is not copied
// again and again as it grows; never more than the replies in flight may
// take (--max-pending-bytes), since a larger one would not go out.
template <class Write>
void writeJobList(Call& c, const char* member, std::string_view tag, const JobInfo& filter, Write write) {
  std::string& text = c.out.openCdataMember(member);
  ListDocument list(tag, text);
  const std::int64_t count = countFilteredJobs(c, filter);
  bool first = true;
  forEachFilteredJob(c, filter, [&](const JobRow& j) {
    const std::size_t before = text.size();
    list.addRecord([&](Emitter& e) { write(e, j); });
    if (first && count > 1) {
      const std::size_t entry = text.size() - before;
      const std::size_t maxRoom = c.env.opts.maxPendingBytes;
      const std::size_t room = std::min(maxRoom / entry, static_cast<std::size_t>(count)) * entry / 4 * 5;
      const std::size_t want = std::min(text.size() + room + 1024, maxRoom);
      if (want > text.capacity()) text.reserve(want);
    }
    first = false;
  });
  list.close();
  c.out.closeCdataMember(member);
}

}  // namespace

void AllocateJob(Call& c) {
  std::string conn = c.in.connectionId();
  std::string service = c.in.text("serviceName");
  JobInfo info = readJobInfo(c.in.record("info", kJobInfoClass));
  int updateCount = c.in.integer("updateCount");
  c.open(conn);
  JobRow j = newJob(c, service, info, updateCount);
  j.paramsList = createParamList(c.db, {});
  insertJob(c.db, j);
  writeJobId(c, "jobID", j.id);
}

void AddJobParameters(Call& c) {
  std::string conn = c.in.connectionId();
  std::string id = c.in.jobId("jobID");
  JobParamList params = readJobParamList(c.in.document("parameterListAsString", kJobParameterListDoc));
  JobRow j = ownJob(c, conn, id);
  if (j.state != kLimbo) throw Fail{Res::JobNotAvailable};
  checkJobParams(params, j.id);
  appendParams(c.db, j.paramsList, params.params);
  ++j.updatesDone;
  // The announced number of calls queues the job, if it passes the checks.
  if (j.updateCount > 0 && j.updatesDone == j.updateCount) {
    queueChecks(c, j, loadParams(c.db, j.paramsList));
    changeState(c, j, kQueued);
  }
  saveJob(c.db, j);
}

void KickOffJob(Call& c) {
  std::string conn = c.in.connectionId();
  std::string id = c.in.jobId("jobID");
  JobRow j = ownJob(c, conn, id);
  if (j.state != kLimbo) throw Fail{Res::JobNotAvailable};
  queueChecks(c, j, loadParams(c.db, j.paramsList));
  changeState(c, j, kQueued);
  saveJob(c.db, j);
}

void SubmitJob(Call& c) {
  std::string conn = c.in.connectionId();
  std::string service = c.in.text("serviceName");
  JobInfo info = readJobInfo(c.in.record("jobInfo", kJobInfoClass));
  JobParamList params = readJobParamList(c.in.document("parameterListAsString", kJobParameterListDoc));
  c.open(conn);
  JobRow j = submitQueued(c, newJob(c, service, info), params);
  writeJobId(c, "jobID", j.id);
}

void DeleteJob(Call& c) {
  std::string conn = c.in.connectionId();
  std::string id = c.in.jobId("jobID");
  JobRow j = ownJob(c, conn, id);
  if (hasWorkingProvider(j)) tellProvider(c, j, "CANCEL_JOB");
  deleteJob(c.db, j);
}

void CancelJob(Call& c) {
  std::string conn = c.in.connectionId();
  std::string id = c.in.jobId("jobID");
  c.open(conn);
  cancelJob(c, id);
}

void RestartJob(Call& c) {
  std::string conn = c.in.connectionId();
  std::string id = c.in.jobId("jobID");
  JobRow j = ownJob(c, conn, id);
  if (!isFinal(j.state)) throw Fail{Res::CantRestart};
  queueChecks(c, j, loadParams(c.db, j.paramsList));
  std::int64_t results = j.resultsList;
  j.resultsList = -1;
  j.provider.clear();
  j.status = JobStatus{};
  j.err = JobErr{};
  j.startMs = 0;
  j.completeMs = 0;
  j.doneState = 0;
  changeState(c, j, kQueued);
  saveJob(c.db, j);
  // The old results go only once the row no longer refers to them.
  if (results >= 0) deleteParamList(c.db, results);
}

void PauseJob(Call& c) {
  std::string conn = c.in.connectionId();
  std::string id = c.in.jobId("jobID");
  c.open(conn);
  pauseJob(c, id);
}

void ResumeJob(Call& c) {
  std::string conn = c.in.connectionId();
  std::string id = c.in.jobId("jobID");
  c.open(conn);
  resumeJob(c, id);
}

void GetJobInfo(Call& c) {
  std::string conn = c.in.connectionId();
  std::string id = c.in.jobId("jobID");
  c.open(conn);
  JobRow j = requireJob(c, id);
  if (!mayRead(c, j)) throw Fail{Res::InsufficientPrivileges};
  c.out.top().record("jobInfo", "JobInfo", [&](Emitter& e) { writeJobInfo(e, j); });
}

void SetJobInfo(Call& c) {
  std::string conn = c.in.connectionId();
  std::string id = c.in.jobId("jobID");
  JobInfo info = readJobInfo(c.in.record("info", kJobInfoClass));
  c.open(conn);
  JobRow j = requireJob(c, id);
  bool isItsProvider =
      c.me.isProvider() && !j.provider.empty() && c.me.service == j.service && c.me.provider == j.provider;
  if (isItsProvider) {
    // The provider working on the job reports its progress, nothing else.
    if (j.state != kProcessing) throw Fail{Res::JobNotAvailable};
    if (!info.id.empty() && info.id != j.id) throw Fail{Res::BadJobInfo};
    if (!fitsText(info.status.name) || !fitsText(info.status.detail)) throw Fail{Res::BadJobInfo};
    j.status = info.status;
  } else {
    requireOwner(c, j);
    if (isFinal(j.state)) throw Fail{Res::JobNotAvailable};
    if ((!info.id.empty() && info.id != j.id) || (!info.service.empty() && info.service != j.service))
      throw Fail{Res::BadJobInfo};
    checkClientMembers(info);
    if (!info.preferred.empty() && !providerExists(c.db, j.service, info.preferred))
      throw Fail{Res::ProviderNotCapable};
    checkNotify(info.notify);
    applyClientMembers(c, j, info);
  }
  saveJob(c.db, j);
}

void GetJobParams(Call& c) {
  std::string conn = c.in.connectionId();
  std::string id = c.in.jobId("jobID");
  c.open(conn);
  JobRow j = requireJob(c, id);
  if (!mayRead(c, j)) throw Fail{Res::InsufficientPrivileges};
  Document d(kJobParameterListDoc);
  writeJobParamList(d.root(), loadParams(c.db, j.paramsList), j.id);
  c.out.cdataMember("parameterListAsString", d.finish());
}

void SetJobParams(Call& c) {
  std::string conn = c.in.connectionId();
  std::string id = c.in.jobId("jobID");
  JobParamList params = readJobParamList(c.in.document("parameterListAsString", kJobParameterListDoc));
  JobRow j = ownJob(c, conn, id);
  bool changeable = j.state == kLimbo || j.state == kQueued || (j.state == kPaused && j.provider.empty());
  if (!changeable) throw Fail{Res::JobNotAvailable};
  checkJobParams(params, j.id);
  if (j.state == kQueued) templateChecks(c, j.service, params.params);
  replaceParams(c.db, j.paramsList, params.params, false);
}

void SubmitBatch(Call& c) {
  std::string conn = c.in.connectionId();
  std::string name = c.in.text("batchName");
  std::vector<JobStuff> entries = readJobStuffList(c.in.document("jobstuffListAsString", kJobStuffListDoc));
  Notify notify = readNotify(c.in.record("notify", kNotifyInfoClass));
  c.open(conn);
  if (entries.empty() || !fitsText(name)) throw Fail{Res::BadJobInfo};
  c.db.run("INSERT INTO batches (id, name, user_name, owner_id) VALUES ('#', ?, ?, ?)", name, c.me.user, c.me.userId);
  std::int64_t seq = c.db.lastInsertId();
  std::string batchId = "B" + std::to_string(seq);
  c.db.run("UPDATE batches SET id = ? WHERE seq = ?", batchId, seq);
  ListDocument subJobs("JobID");
  int pos = 0;
  for (JobStuff& s : entries) {
    // The entry's own priority and service; the batch's notification unless
    // the entry asks for one of its own.
    s.info.priority = s.priority;
    if (s.info.notify.type == 0) s.info.notify = notify;
    JobRow j = newJob(c, s.service, s.info);
    j.batchId = batchId;
    j = submitQueued(c, j, s.params);
    c.db.run("INSERT INTO batch_jobs (batch_id, pos, job_id) VALUES (?, ?, ?)", batchId, pos++, j.id);
    subJobs.addRecord([&](Emitter& e) { writeId(e, j.id); });
  }
  checkNotify(notify);
  writeJobId(c, "batchID", batchId);
  c.out.cdataMember("subJobsAsString", subJobs.finish());
}

void ListJobs(Call& c) {
  std::string conn = c.in.connectionId();
  JobInfo filter = readJobInfo(c.in.record("jobInfo", kJobInfoClass));
  c.open(conn);
  writeJobList(c, "JobIDsAsString", "JobID", filter, [](Emitter& e, const JobRow& j) { writeId(e, j.id); });
}

void ListJobsInfo(Call& c) {
  std::string conn = c.in.connectionId();
  JobInfo filter = readJobInfo(c.in.record("jobInfo", kJobInfoClass));
  c.open(conn);
  writeJobList(c, "JobInfosAsString", "JobInfo", filter, [](Emitter& e, const JobRow& j) { writeJobInfo(e, j); });
}

}  // namespace jexbroker
