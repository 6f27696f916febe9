// The job operations: allocating, submitting and starting jobs, their
// parameters and records, pausing, resuming, cancelling, restarting and
// deleting them, batches, and listing jobs by a filter.
//
// Conversions from UTF-8 to local text: the service name (AllocateJob,
// SubmitJob) and the batch name (SubmitBatch) travel as converted copies,
// so the caller's text stays as it was; SetJobInfo converts five texts of
// the caller's record in place, and ListJobs/ListJobsInfo five texts of the
// caller's filter, each only when the caller set it from its own bytes: a
// text read from the broker (or made by fromUTF8, or converted before)
// already holds local text, carries the mark that says so, and is sent back
// as it is, however much it looks like UTF-8. The job records sent by
// AllocateJob and SubmitJob are not converted.
#include <cstring>

#include "jex/port/internal/CodePage.h"
#include "jex/proxy/BrokerProxy.h"
#include "jex/proxy/internal/Call.h"
#include "jex/records/BatchRecords.h"
#include "jex/records/JobRecords.h"
#include "jex/value/internal/LocalText.h"

using jex::detail::Call;

namespace {

// A text of the caller's record as it is sent: local text already (marked)
// unchanged, otherwise converted from UTF-8 to local text.
JexString sentAsLocal(const JexString& text) {
  if (JexStringAccess::isLocalText(text)) return text;
  return jex::detail::convertedToLocal(text);
}

// Name, preferred provider, service and user, then the notification
// address through a copy of the notification record.
void convertJobInfo(JobInfo& info) {
  info.setName(sentAsLocal(info.getName()));
  info.setPreferredProvider(sentAsLocal(info.getPreferredProvider()));
  info.setService(sentAsLocal(info.getService()));
  info.setUser(sentAsLocal(info.getUser()));
  NotifyInfo notify(info.getNotify());
  notify.setAddress(sentAsLocal(notify.getAddress()));
  info.setNotify(notify);
}

// Name, service, provider, preferred provider and consumer of a filter.
void convertFilter(JobInfo& filter) {
  filter.setName(sentAsLocal(filter.getName()));
  filter.setService(sentAsLocal(filter.getService()));
  filter.setProvider(sentAsLocal(filter.getProvider()));
  filter.setPreferredProvider(sentAsLocal(filter.getPreferredProvider()));
  filter.setConsumer(sentAsLocal(filter.getConsumer()));
}

}  // namespace

// The count travels as a plain integer (not the simple form).
const JexResult& BrokerProxy::AllocateJob(ConnectionID& connection, JexString& serviceName, JobInfo& info,
                                          int updateCount, JobID* jobID) {
  JexInteger count(updateCount);
  return Call(*this, "AllocateJob")
      .arg("connectionID", connection)
      .convertedCopy("serviceName", serviceName)
      .arg("info", info)
      .arg("updateCount", count)
      .out("jobID", jobID)
      .run();
}

const JexResult& BrokerProxy::AddJobParameters(ConnectionID& connection, JobID& jobID, JobParameterList& parameters) {
  return Call(*this, "AddJobParameters")
      .arg("connectionID", connection)
      .arg("jobID", jobID)
      .arg("parameterListAsString", parameters)
      .run();
}

const JexResult& BrokerProxy::KickOffJob(ConnectionID& connection, JobID& jobID) {
  return Call(*this, "KickOffJob").arg("connectionID", connection).arg("jobID", jobID).run();
}

const JexResult& BrokerProxy::SubmitJob(ConnectionID& connection, JexString& serviceName, JobInfo& info,
                                        JobParameterList& parameters, JobID* jobID) {
  return Call(*this, "SubmitJob")
      .arg("connectionID", connection)
      .convertedCopy("serviceName", serviceName)
      .arg("jobInfo", info)
      .arg("parameterListAsString", parameters)
      .out("jobID", jobID)
      .run();
}

const JexResult& BrokerProxy::DeleteJob(ConnectionID& connection, JobID& jobID) {
  return Call(*this, "DeleteJob").arg("connectionID", connection).arg("jobID", jobID).run();
}

const JexResult& BrokerProxy::CancelJob(ConnectionID& connection, JobID& jobID) {
  return Call(*this, "CancelJob").arg("connectionID", connection).arg("jobID", jobID).run();
}

const JexResult& BrokerProxy::RestartJob(ConnectionID& connection, JobID& jobID) {
  return Call(*this, "RestartJob").arg("connectionID", connection).arg("jobID", jobID).run();
}

const JexResult& BrokerProxy::PauseJob(ConnectionID& connection, JobID& jobID) {
  return Call(*this, "PauseJob").arg("connectionID", connection).arg("jobID", jobID).run();
}

const JexResult& BrokerProxy::ResumeJob(ConnectionID& connection, JobID& jobID) {
  return Call(*this, "ResumeJob").arg("connectionID", connection).arg("jobID", jobID).run();
}

const JexResult& BrokerProxy::GetJobInfo(ConnectionID& connection, JobID& jobID, JobInfo* info) {
  return Call(*this, "GetJobInfo").arg("connectionID", connection).arg("jobID", jobID).out("jobInfo", info).run();
}

const JexResult& BrokerProxy::SetJobInfo(ConnectionID& connection, JobID& jobID, JobInfo& info) {
  return Call(*this, "SetJobInfo")
      .arg("connectionID", connection)
      .arg("jobID", jobID)
      .arg("info", info)
      .before([&info] { convertJobInfo(info); })
      .run();
}

const JexResult& BrokerProxy::GetJobParams(ConnectionID& connection, JobID& jobID, JobParameterList* parameters) {
  return Call(*this, "GetJobParams")
      .arg("connectionID", connection)
      .arg("jobID", jobID)
      .out("parameterListAsString", parameters)
      .run();
}

const JexResult& BrokerProxy::SetJobParams(ConnectionID& connection, JobID& jobID, JobParameterList& parameters) {
  return Call(*this, "SetJobParams")
      .arg("connectionID", connection)
      .arg("jobID", jobID)
      .arg("parameterListAsString", parameters)
      .run();
}

// The batch identifier is read first, then the sub-job identifiers.
const JexResult& BrokerProxy::SubmitBatch(ConnectionID& connection, JexString& batchName, JobStuffList& jobs,
                                          NotifyInfo& notify, OutVector* subJobs, JobID* batchID) {
  return Call(*this, "SubmitBatch")
      .arg("connectionID", connection)
      .convertedCopy("batchName", batchName)
      .arg("jobstuffListAsString", jobs)
      .arg("notify", notify)
      .out("batchID", batchID)
      .outList("subJobsAsString", "JobID", "JobID", subJobs)
      .run();
}

const JexResult& BrokerProxy::ListJobs(ConnectionID& connection, JobInfo& filter, OutVector* jobs) {
  return Call(*this, "ListJobs")
      .arg("connectionID", connection)
      .arg("jobInfo", filter)
      .before([&filter] { convertFilter(filter); })
      .outList("JobIDsAsString", "JobID", "JobID", jobs)
      .run();
}

const JexResult& BrokerProxy::ListJobsInfo(ConnectionID& connection, JobInfo& filter, OutVector* jobs) {
  return Call(*this, "ListJobsInfo")
      .arg("connectionID", connection)
      .arg("jobInfo", filter)
      .before([&filter] { convertFilter(filter); })
      .outList("JobInfosAsString", "JobInfo", "JobInfo", jobs)
      .run();
}
