/*
 * Keeps jobs as rows of the jobs table and applies the rules for their submission, state changes
 * and notices. A job is loaded into a JobRow, changed in memory and written back by saveJob, so a
 * change made by changeState is lost unless a save follows. Pausing, resuming and cancelling take
 * the same path: load, check the owner, check the state, change, save, then tell the provider if
 * one is involved. A broken rule is thrown as Fail.
 */
#include "JobStore.h"

#include <unordered_map>
#include <unordered_set>

#include "Catalog.h"
#include "Mailbox.h"
#include "Names.h"
#include "ParamStore.h"

namespace jexbroker {

// The order is a contract with readJobRow, which reads by position. A column added in the middle
// shifts each index after it; one added at the end needs a new read there and a new assignment in
// saveJob.
const char* const kJobColumns =
    "seq, id, batch_id, service, user_name, consumer, name, priority, state, done_state, "
    "provider, preferred_provider, ignore_results, start_ms, submit_ms, state_ms, complete_ms, "
    "st_percent, st_ms_left, st_items_done, st_total_items, st_name, st_detail, "
    "err_description, err_severity, nt_address, nt_port, nt_type, nt_errors, nt_complete, "
    "update_count, updates_done, params, results, owner_id";

// Fills an existing JobRow, so a caller can reuse one for several rows. The views are copied at
// once, because they do not outlast the next step of the query.
void readJobRow(const Query& q, JobRow& j) {
  j.seq = q.i(0);
  j.id.assign(q.view(1));
  j.batchId.assign(q.view(2));
  j.service.assign(q.view(3));
  j.user.assign(q.view(4));
  j.consumer.assign(q.view(5));
  j.name.assign(q.view(6));
  j.priority = q.i32(7);
  j.state = q.i32(8);
  j.doneState = q.i32(9);
  j.provider.assign(q.view(10));
  j.preferred.assign(q.view(11));
  j.ignoreResults = q.i(12) != 0;
  j.startMs = q.i(13);
  j.submitMs = q.i(14);
  j.stateMs = q.i(15);
  j.completeMs = q.i(16);
  j.status.percent = q.d(17);
  j.status.msLeft = q.i32(18);
  j.status.itemsDone = q.i32(19);
  j.status.totalItems = q.i32(20);
  j.status.name.assign(q.view(21));
  j.status.detail.assign(q.view(22));
  j.err.description.assign(q.view(23));
  j.err.severity = q.i32(24);
  j.notify.address.assign(q.view(25));
  j.notify.port = q.i32(26);
  j.notify.type = q.i32(27);
  j.notify.onErrors = q.i(28) != 0;
  j.notify.onComplete = q.i(29) != 0;
  j.updateCount = q.i32(30);
  j.updatesDone = q.i32(31);
  // NULL becomes -1 for a list and 0 for the owner; saveJob maps both back to NULL.
  j.paramsList = q.isNull(32) ? -1 : q.i(32);
  j.resultsList = q.isNull(33) ? -1 : q.i(33);
  j.ownerId = q.isNull(34) ? 0 : q.i(34);
}

JobRow jobFromRow(const Query& q) {
  JobRow j;
  readJobRow(q, j);
  return j;
}

std::optional<JobRow> loadJob(Db& db, const std::string& id) {
  static const std::string sql = std::string("SELECT ") + kJobColumns + " FROM jobs WHERE id = ?";
  Query q = db.query(sql.c_str(), id);
  if (!q.next()) return std::nullopt;
  return jobFromRow(q);
}

namespace {

template <class F>
void withListIds(const JobRow& j, F f) {
  if (j.paramsList >= 0) f(j.paramsList);
  if (j.resultsList >= 0) f(j.resultsList);
}

}  // namespace

// Works in two steps because the broker's own id is derived from seq, which exists only after the
// insert. Both seq and id are written back into j for the caller.
void insertJob(Db& db, JobRow& j) {
  // The placeholder id holds "#", which no job id may contain.
  db.run("INSERT INTO jobs (id) VALUES ('#')");
  j.seq = db.lastInsertId();
  // With seq 42 and no proposed id the job becomes "J42"; a proposed id is kept.
  if (j.id.empty()) j.id = "J" + std::to_string(j.seq);
  // saveJob leaves id alone, so it has to be stored here.
  db.run("UPDATE jobs SET id = ? WHERE seq = ?", j.id, j.seq);
  saveJob(db, j);
}

void saveJob(Db& db, const JobRow& j) {
  // -1 stands for "no list": stored as NULL so the reference holds.
  auto list = [](std::int64_t id) -> std::optional<std::int64_t> {
    if (id < 0) return std::nullopt;
    return id;
  };
  // The arguments follow the order of the placeholders, with seq last for the WHERE clause. The
  // name is bound as a Blob, so it never compares equal to a TEXT value.
  db.run(
      "UPDATE jobs SET batch_id = ?, service = ?, user_name = ?, consumer = ?, name = ?, "
      "priority = ?, state = ?, done_state = ?, provider = ?, preferred_provider = ?, "
      "ignore_results = ?, start_ms = ?, submit_ms = ?, state_ms = ?, complete_ms = ?, "
      "st_percent = ?, st_ms_left = ?, st_items_done = ?, st_total_items = ?, st_name = ?, "
      "st_detail = ?, err_description = ?, err_severity = ?, nt_address = ?, nt_port = ?, "
      "nt_type = ?, nt_errors = ?, nt_complete = ?, update_count = ?, updates_done = ?, "
      "params = ?, results = ?, owner_id = ? WHERE seq = ?",
      j.batchId, j.service, j.user, j.consumer, Blob{j.name}, j.priority, j.state, j.doneState, j.provider, j.preferred,
      j.ignoreResults, j.startMs, j.submitMs, j.stateMs, j.completeMs, j.status.percent, j.status.msLeft,
      j.status.itemsDone, j.status.totalItems, j.status.name, j.status.detail, j.err.description, j.err.severity,
      j.notify.address, j.notify.port, j.notify.type, j.notify.onErrors, j.notify.onComplete, j.updateCount,
      j.updatesDone, list(j.paramsList), list(j.resultsList),
      j.ownerId > 0 ? std::optional<std::int64_t>(j.ownerId) : std::nullopt, j.seq);
}

void deleteJob(Db& db, const JobRow& j) {
  // The job row goes before its parameter lists, so that it no longer refers to them when they are
  // deleted.
  db.run("DELETE FROM jobs WHERE seq = ?", j.seq);
  db.run("DELETE FROM batch_jobs WHERE job_id = ?", j.id);
  withListIds(j, [&](std::int64_t id) { deleteParamList(db, id); });
}

JobRow requireJob(Call& c, const std::string& id) {
  auto j = loadJob(c.db, id);
  if (!j) throw Fail{Res::BadJobId};
  return *j;
}

void requireOwner(const Call& c, const JobRow& j) {
  if (!c.me.admin && j.ownerId != c.me.userId) throw Fail{Res::InsufficientPrivileges};
}

// Wider than requireOwner: any provider of the job's service may read it, not just the one working
// on it.
bool mayRead(const Call& c, const JobRow& j) {
  return c.me.admin || j.ownerId == c.me.userId || (c.me.isProvider() && c.me.service == j.service);
}

// Changes only the JobRow. The old state is tested before it is overwritten: submitMs is set on
// the way from kLimbo to kQueued, so a paused job that returns to the queue keeps its time.
// startMs is set once, at the first kProcessing. doneState records only kDone or kError, and a
// cancelled job gets no completeMs here.
void changeState(Call& c, JobRow& j, int state) {
  if (state == kQueued && j.state == kLimbo) j.submitMs = c.now;
  if (state == kProcessing && j.startMs == 0) j.startMs = c.now;
  if (state == kDone || state == kError) {
    j.completeMs = c.now;
    j.doneState = state;
  }
  j.state = state;
  j.stateMs = c.now;
}

// The order decides which error is reported when several apply. Providers need only be registered,
// not connected.
void queueChecks(Call& c, const JobRow& j, const Params& params) {
  requireService(c.db, j.service);
  if (!c.db.exists("SELECT 1 FROM providers WHERE service = ?", j.service)) throw Fail{Res::JobNotDoable};
  if (!j.preferred.empty() && !providerExists(c.db, j.service, j.preferred)) throw Fail{Res::ProviderNotCapable};
  templateChecks(c, j.service, params);
}

void templateChecks(Call& c, const std::string& service, const Params& params) {
  // The pointers in byName lead into t.params, so t must stay unchanged while the map is in use.
  ResolvedTemplate t;
  switch (resolveTemplate(c.db, service, false, t)) {
    case TemplateStatus::NoTemplate:
      return;
    case TemplateStatus::ParentMissing:
      throw Fail{Res::JobNotDoable};
    case TemplateStatus::Ok:
      break;
  }
  std::unordered_map<std::string, const Param*> byName;
  for (const Param& p : t.params) byName.emplace(p.name, &p);
  std::unordered_set<std::string> given;
  // Given parameters are checked against the template first, then the template's required ones
  // against those given. If A is required and B optional, sending an unknown C fails with
  // BadJobParameters, while sending only B fails with JobNotDoable.
  for (const Param& p : params) {
    auto it = byName.find(p.name);
    if (it == byName.end() || it->second->typeId != p.typeId) throw Fail{Res::BadJobParameters};
    given.insert(p.name);
  }
  for (const Param& p : t.params)
    if (p.required && !given.count(p.name)) throw Fail{Res::JobNotDoable};
}

void checkNotify(const Notify& n) {
  if (n.type < 0 || n.type > 2) throw Fail{Res::NotificationError};
  if (!fitsText(n.address)) throw Fail{Res::NotificationError};
  if (n.type == 1) {
    // Exactly one "@" with text on both sides is accepted: "a@b" passes, while "@b", "a@" and
    // "a@b@c" do not.
    auto at = n.address.find('@');
    if (at == std::string::npos || at == 0 || at + 1 == n.address.size() ||
        n.address.find('@', at + 1) != std::string::npos)
      throw Fail{Res::NotifyAddressInvalid};
  }
  if (n.type == 2 && n.address.empty()) throw Fail{Res::NotifyPopupHostNotFound};
}

// An empty id passes, as insertJob then makes one. "J57" is refused because it could clash with
// the job whose seq is 57, but "J" alone and "J5a" are allowed.
void checkProposedId(const std::string& id) {
  if (id.empty()) return;
  if (id.size() > 64) throw Fail{Res::BadJobInfo};
  for (char ch : id) {
    bool ok = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '.' ||
              ch == '_' || ch == '-';
    if (!ok) throw Fail{Res::BadJobInfo};
  }
  // "J" + digits is the form of the broker's own ids.
  if (id.size() > 1 && id[0] == 'J' && id.find_first_not_of("0123456789", 1) == std::string::npos)
    throw Fail{Res::BadJobInfo};
}

// Only the name has to be non-empty; the caller chooses the code that reports a violation.
void checkParams(const Params& params, Res code) {
  for (const Param& p : params) {
    if (p.name.empty() || !fitsText(p.name) || !fitsText(p.value) || !fitsText(p.typeId) || !fitsText(p.primType) ||
        !fitsText(p.uiName) || !fitsText(p.uiDescription))
      throw Fail{code};
    for (const auto& s : p.constraints)
      if (!fitsText(s)) throw Fail{code};
  }
}

void tellProvider(Call& c, const JobRow& j, const char* type) {
  if (j.provider.empty()) return;
  storeMessage(c, Party{"", "", kPartyBroker}, Party{j.provider, j.service, kPartyProvider},
               "<jobid>" + j.id + "</jobid>", type);
}

// Decides by doneState, so changeState must have recorded the outcome beforehand.
void notifyOutcome(Call& c, const JobRow& j) {
  const Notify& n = j.notify;
  if (n.type != 1 && n.type != 2) return;
  bool done = j.doneState == kDone;
  // onComplete covers both outcomes, onErrors only failure. With just onErrors set, a kDone job
  // sends nothing; with just onComplete set, a kError job still sends JOB_ABORTED.
  bool wanted = done ? n.onComplete : (n.onErrors || n.onComplete);
  if (!wanted) return;
  std::string body = "<jobid>" + j.id + "</jobid><state>" + std::to_string(j.doneState) + "</state>";
  storeMessage(c, Party{"", "", kPartyBroker}, Party{j.user, "", kPartyUser}, body,
               done ? "RESULT_CODE" : "JOB_ABORTED", std::string(), j.ownerId > 0 ? j.ownerId : -1);
}

void pauseJob(Call& c, const std::string& id) {
  JobRow j = requireJob(c, id);
  requireOwner(c, j);
  if (j.state != kQueued && j.state != kProcessing) throw Fail{Res::CantPause};
  // Taken before changeState overwrites the state; a job paused while still queued sends no
  // message.
  bool withProvider = j.state == kProcessing;
  changeState(c, j, kPaused);
  saveJob(c.db, j);
  if (withProvider) tellProvider(c, j, "PAUSE_JOB");
}

void resumeJob(Call& c, const std::string& id) {
  JobRow j = requireJob(c, id);
  requireOwner(c, j);
  if (j.state != kPaused) throw Fail{Res::CantResume};
  // The provider field, which pausing leaves in place, tells where the job was: with a provider it
  // goes back to kProcessing, without one to kQueued.
  bool withProvider = !j.provider.empty();
  changeState(c, j, withProvider ? kProcessing : kQueued);
  saveJob(c.db, j);
  if (withProvider) tellProvider(c, j, "RESUME_JOB");
}

void cancelJob(Call& c, const std::string& id) {
  JobRow j = requireJob(c, id);
  requireOwner(c, j);
  if (isFinal(j.state)) throw Fail{Res::CantCancel};
  // A paused job that has a provider counts as working, so that provider is told as well.
  bool working = j.state == kProcessing || (j.state == kPaused && !j.provider.empty());
  changeState(c, j, kCancelled);
  saveJob(c.db, j);
  if (working) tellProvider(c, j, "CANCEL_JOB");
}

}  // namespace jexbroker
