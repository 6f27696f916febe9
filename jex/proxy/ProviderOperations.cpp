// The provider's side of the job exchange: listing and accepting requests,
// submitting results, listing and fetching results. No text is converted.
#include "jex/proxy/BrokerProxy.h"
#include "jex/proxy/Call.h"
#include "jex/records/JobRecords.h"
#include "jex/records/ParameterModel.h"

using jex::detail::Call;

// The request carries only the connection identifier: the job identifier
// receives its element name but is neither sent nor filled; the reply
// fills the job record and its parameters.
const JexResult& BrokerProxy::AcceptRequests(ConnectionID& connection, JobID& jobID, JobInfo* info,
                                             JobParameterList* parameters) {
  return Call(*this, "AcceptRequests")
      .arg("connectionID", connection)
      .nameOnly("jobID", jobID)
      .out("jobInfo", info)
      .out("parameterListAsString", parameters)
      .run();
}

const JexResult& BrokerProxy::SubmitResults(ConnectionID& connection, JobID& jobID, JobInfo& info,
                                            JobParameterList& results) {
  return Call(*this, "SubmitResults")
      .arg("connectionID", connection)
      .arg("jobID", jobID)
      .arg("jobInfo", info)
      .arg("parameterListAsString", results)
      .run();
}

const JexResult& BrokerProxy::AcceptResults(ConnectionID& connection, JobID& jobID, JobInfo* info,
                                            JobParameterList* results) {
  return Call(*this, "AcceptResults")
      .arg("connectionID", connection)
      .arg("jobID", jobID)
      .out("jobInfo", info)
      .out("parameterListAsString", results)
      .run();
}

const JexResult& BrokerProxy::ListRequests(ConnectionID& connection, OutVector* jobs) {
  return Call(*this, "ListRequests")
      .arg("connectionID", connection)
      .outList("result", "JobID", "JobID", jobs)
      .run();
}

const JexResult& BrokerProxy::ListResults(ConnectionID& connection, OutVector* jobs) {
  return Call(*this, "ListResults")
      .arg("connectionID", connection)
      .outList("result", "JobID", "JobID", jobs)
      .run();
}
