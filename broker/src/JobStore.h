// Jobs in the database and the rules shared by the job operations: who may
// see or change a job, the state changes and their time stamps, the checks
// a job passes before it is queued, and the messages the broker sends when
// a job is paused, resumed, cancelled or deleted under a provider, or ends
// with a notification asked for.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Call.h"

namespace jexbroker {

struct JobRow : JobInfo {
  std::int64_t seq = 0;
  std::int64_t ownerId = 0;  // the owning account's id (user is its name, for display)
  int doneState = 0;         // 3 or 4 once DONE or ERROR, kept in HISTORY
  int updateCount = 0, updatesDone = 0;
  std::int64_t paramsList = -1, resultsList = -1;  // -1: none
};

std::optional<JobRow> loadJob(Db& db, const std::string& id);
// The column list of a job row, in the order jobFromRow() reads it.
extern const char* const kJobColumns;
JobRow jobFromRow(const Query& q);
// The same into j, reusing its strings' storage (for walking many rows).
void readJobRow(const Query& q, JobRow& j);

// Inserts the job and sets its seq and, when it has none, its id "J" + seq.
void insertJob(Db& db, JobRow& j);
void saveJob(Db& db, const JobRow& j);
// Deletes the job, its parameter and result lists and its batch entry.
void deleteJob(Db& db, const JobRow& j);

// BAD_JOB_ID for an unknown job.
JobRow requireJob(Call& c, const std::string& id);
// Owner or administrator, else INSUFFICIENT_PRIVILEGES.
void requireOwner(const Call& c, const JobRow& j);
// Owner, administrator, or a provider connection of the job's service.
bool mayRead(const Call& c, const JobRow& j);

// Sets the state and what goes with it: state time; submit time when queued
// from LIMBO; start time (once) when processing; completion time and done
// state when DONE or ERROR.
void changeState(Call& c, JobRow& j, int state);

// The checks a job passes whenever it enters QUEUED (other than by ResumeJob
// or DeleteProvider); throws the first failing code.
void queueChecks(Call& c, const JobRow& j, const Params& params);
// The part of them that compares the parameters with the service's resolved
// input template: every parameter names a template parameter of the same
// type (BAD_JOB_PARAMETERS), every required one is given (JOB_NOT_DOABLE).
void templateChecks(Call& c, const std::string& service, const Params& params);

// Validation of what a client sets in a JobInfo (BAD_JOB_INFO and friends)
// and of a NotifyInfo (notification codes).
void checkNotify(const Notify& n);
void checkProposedId(const std::string& id);
// Parameter names non-empty and texts within limits; code on failure.
void checkParams(const Params& params, Res code);

// Sends PAUSE_JOB, RESUME_JOB or CANCEL_JOB to the provider working on the job.
void tellProvider(Call& c, const JobRow& j, const char* type);
// When a job reached DONE or ERROR and its notification asks for it, sends
// its user RESULT_CODE or JOB_ABORTED.
void notifyOutcome(Call& c, const JobRow& j);

// PauseJob, ResumeJob and CancelJob for the caller (also reached through
// messages to the broker).
void pauseJob(Call& c, const std::string& id);
void resumeJob(Call& c, const std::string& id);
void cancelJob(Call& c, const std::string& id);

}  // namespace jexbroker
