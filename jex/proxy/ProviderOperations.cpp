// The provider-side operations: the provider's side of the job exchange
// (listing and accepting requests, submitting results; a consumer lists and
// fetches results), and the administration of a service's providers
// (reading, changing, registering, deleting, listing them). Reading a
// provider's record and listing providers convert the names they send from
// UTF-8 to local text (on copies); every other text is sent as the caller
// holds it.
#include "jex/proxy/BrokerProxy.h"
#include "jex/proxy/internal/Call.h"
#include "jex/records/JobRecords.h"
#include "jex/records/ParameterModel.h"
#include "jex/records/ServiceRecords.h"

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
  return Call(*this, "ListRequests").arg("connectionID", connection).outList("result", "JobID", "JobID", jobs).run();
}

const JexResult& BrokerProxy::ListResults(ConnectionID& connection, OutVector* jobs) {
  return Call(*this, "ListResults").arg("connectionID", connection).outList("result", "JobID", "JobID", jobs).run();
}

const JexResult& BrokerProxy::GetProviderInfo(ConnectionID& connection, JexString& serviceName, JexString& providerName,
                                              ProviderInfo* info) {
  return Call(*this, "GetProviderInfo")
      .arg("connectionID", connection)
      .convertedCopy("serviceName", serviceName)
      .convertedCopy("providerName", providerName)
      .out("info", info)
      .run();
}

const JexResult& BrokerProxy::SetProviderInfo(ConnectionID& connection, JexString& serviceName, JexString& providerName,
                                              ProviderInfo& info) {
  return Call(*this, "SetProviderInfo")
      .arg("connectionID", connection)
      .arg("serviceName", serviceName)
      .arg("providerName", providerName)
      .arg("info", info)
      .run();
}

const JexResult& BrokerProxy::AddProvider(ConnectionID& connection, JexString& serviceName, JexString& providerName,
                                          JexString& machineName, JexString& appName, ProviderInfo& info) {
  return Call(*this, "AddProvider")
      .arg("connectionID", connection)
      .arg("serviceName", serviceName)
      .arg("providerName", providerName)
      .arg("machineName", machineName)
      .arg("appName", appName)
      .arg("info", info)
      .run();
}

const JexResult& BrokerProxy::DeleteProvider(ConnectionID& connection, JexString& serviceName,
                                             JexString& providerName) {
  return Call(*this, "DeleteProvider")
      .arg("connectionID", connection)
      .arg("serviceName", serviceName)
      .arg("providerName", providerName)
      .run();
}

const JexResult& BrokerProxy::ListProviders(ConnectionID& connection, JexString& serviceName, OutVector* providers) {
  return Call(*this, "ListProviders")
      .arg("connectionID", connection)
      .convertedCopy("serviceName", serviceName)
      .outList("ProvidersAsString", "Name", "string", providers)
      .run();
}

const JexResult& BrokerProxy::ListConnectedProviders(ConnectionID& connection, JexString& serviceName,
                                                     OutVector* providers) {
  return Call(*this, "ListConnectedProviders")
      .arg("connectionID", connection)
      .convertedCopy("serviceName", serviceName)
      .outList("ProvidersAsString", "Name", "string", providers)
      .run();
}
