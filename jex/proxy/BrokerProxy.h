// BrokerProxy: the application's connection to the job broker.
//
// Contract:
// - The object holds nothing but the broker URL (local text, at most 398
//   characters; a longer one is cut). Each operation performs one remote
//   call from start to end in the caller's thread: one SOAP request posted
//   over a fresh TCP connection, the reply parsed, the out-values decoded
//   into the caller's objects (also when the broker answers with an error
//   code), and one of the JexResult constants returned.
// - Every failure on the library's side (connection, sending, reading, HTTP
//   status, HTTP framing, XML, a SOAP fault, a reply without a result) gives
//   JexResult::errUnknown. The only exception an operation raises is the XML
//   library's MalformedURLException, for a URL that cannot be parsed or is
//   not an http URL.
// - The caller owns every argument and out-parameter; operations write
//   element names (and, for some, converted texts) into the argument
//   objects and keep no pointer to them. List operations replace the
//   contents of the caller's OUT vector with new objects that the caller
//   frees with JexList::deleteOUTVector(vector, className); a failed list
//   call leaves the OUT vector as it was.
// - Each object starts the XML library's platform layer in its constructors
//   and shuts it down in its destructor (the layer counts nested start-ups);
//   a failure there raises HTTP_SOAPServerErrorException 599.
// - Operations of one or several proxies must not run on two threads at
//   once (the envelope code shares process-wide state).
#ifndef JEX_PROXY_BROKERPROXY_H
#define JEX_PROXY_BROKERPROXY_H

#include <vector>

#include "jex/JexExport.h"
#include "jex/dom/DOMString.h"

class BaseConstruct;
class JexString;
class JexResult;
class ConnectionID;
class ConnectionInfo;
class Password;
class UserInfo;
class JobID;
class JobInfo;
class JobParameterList;
class JobStuffList;
class NotifyInfo;
class ProviderInfo;
class MessageID;
class MessageInfo;
class Recipient;
class ServiceParameterList;
class ServiceInfo;
class Profile;

namespace jex::detail {
class Call;
}

class JEX_API BrokerProxy {
 public:
  using OutVector = std::vector<BaseConstruct*>;

  BrokerProxy();
  explicit BrokerProxy(const char* url);
  BrokerProxy(const BrokerProxy& other);
  ~BrokerProxy() noexcept(false);
  BrokerProxy& operator=(const BrokerProxy& other);

  // Copies the URL with its terminator into buffer (399 bytes).
  void vGetUrl(char* buffer) const;

  // Connection lifetime.
  const JexResult& Heartbeat(ConnectionID& connection);
  const JexResult& Disconnect(ConnectionID& connection);

  // Connections and users.
  const JexResult& Connect(ConnectionID* id, ConnectionInfo& info);
  const JexResult& GetConnectionInfo(ConnectionID& connection, ConnectionID& asked, ConnectionInfo* info);
  const JexResult& ChangePassword(ConnectionID& connection, JexString& userName, Password& password);
  const JexResult& GetUserInfo(ConnectionID& connection, JexString& userName, UserInfo* info);
  const JexResult& DeleteUser(ConnectionID& connection, JexString& userName);
  const JexResult& AddUser(ConnectionID& connection, JexString& userName, Password& password, UserInfo& info);
  const JexResult& SetUserInfo(ConnectionID& connection, JexString& userName, UserInfo& info);
  const JexResult& ListUsers(ConnectionID& connection, OutVector* users);
  const JexResult& ListUsersInfo(ConnectionID& connection, OutVector* users);
  const JexResult& ListConnectedUsers(ConnectionID& connection, OutVector* users);

  // Job submission and control.
  const JexResult& AllocateJob(ConnectionID& connection, JexString& serviceName, JobInfo& info, int updateCount,
                               JobID* jobID);
  const JexResult& AddJobParameters(ConnectionID& connection, JobID& jobID, JobParameterList& parameters);
  const JexResult& KickOffJob(ConnectionID& connection, JobID& jobID);
  const JexResult& SubmitJob(ConnectionID& connection, JexString& serviceName, JobInfo& info,
                             JobParameterList& parameters, JobID* jobID);
  const JexResult& DeleteJob(ConnectionID& connection, JobID& jobID);
  const JexResult& CancelJob(ConnectionID& connection, JobID& jobID);
  const JexResult& RestartJob(ConnectionID& connection, JobID& jobID);
  const JexResult& PauseJob(ConnectionID& connection, JobID& jobID);
  const JexResult& ResumeJob(ConnectionID& connection, JobID& jobID);
  const JexResult& GetJobInfo(ConnectionID& connection, JobID& jobID, JobInfo* info);
  const JexResult& SetJobInfo(ConnectionID& connection, JobID& jobID, JobInfo& info);
  const JexResult& GetJobParams(ConnectionID& connection, JobID& jobID, JobParameterList* parameters);
  const JexResult& SetJobParams(ConnectionID& connection, JobID& jobID, JobParameterList& parameters);
  const JexResult& SubmitBatch(ConnectionID& connection, JexString& batchName, JobStuffList& jobs,
                               NotifyInfo& notify, OutVector* subJobs, JobID* batchID);
  const JexResult& ListJobs(ConnectionID& connection, JobInfo& filter, OutVector* jobs);
  const JexResult& ListJobsInfo(ConnectionID& connection, JobInfo& filter, OutVector* jobs);

  // Provider side.
  const JexResult& AcceptRequests(ConnectionID& connection, JobID& jobID, JobInfo* info,
                                  JobParameterList* parameters);
  const JexResult& SubmitResults(ConnectionID& connection, JobID& jobID, JobInfo& info,
                                 JobParameterList& results);
  const JexResult& AcceptResults(ConnectionID& connection, JobID& jobID, JobInfo* info,
                                 JobParameterList* results);
  const JexResult& ListRequests(ConnectionID& connection, OutVector* jobs);
  const JexResult& ListResults(ConnectionID& connection, OutVector* jobs);
  const JexResult& GetProviderInfo(ConnectionID& connection, JexString& serviceName, JexString& providerName,
                                   ProviderInfo* info);
  const JexResult& SetProviderInfo(ConnectionID& connection, JexString& serviceName, JexString& providerName,
                                   ProviderInfo& info);
  const JexResult& AddProvider(ConnectionID& connection, JexString& serviceName, JexString& providerName,
                               JexString& machineName, JexString& appName, ProviderInfo& info);
  const JexResult& DeleteProvider(ConnectionID& connection, JexString& serviceName, JexString& providerName);
  const JexResult& ListProviders(ConnectionID& connection, JexString& serviceName, OutVector* providers);
  const JexResult& ListConnectedProviders(ConnectionID& connection, JexString& serviceName,
                                          OutVector* providers);

  // Messaging.
  const JexResult& DeleteMessage(ConnectionID& connection, MessageID& id);
  const JexResult& AcceptMessage(ConnectionID& connection, MessageID& id, MessageInfo* info);
  const JexResult& GetMessageInfo(ConnectionID& connection, MessageID& id, MessageInfo* info);
  const JexResult& SubmitMessage(ConnectionID& connection, Recipient& recipient, MessageInfo& info);
  const JexResult& SubmitReply(ConnectionID& connection, MessageID& original, MessageInfo& info);
  const JexResult& ListMessages(ConnectionID& connection, MessageInfo& filter, OutVector* messages);
  const JexResult& ListMyMessages(ConnectionID& connection, OutVector* messages);

  // Services and profiles.
  const JexResult& GetServiceInputParameterList(ConnectionID& connection, JexString& serviceName,
                                                ServiceParameterList* parameters);
  const JexResult& GetOfflineServiceInputParameterList(ConnectionID& connection, JexString& serviceName,
                                                       ServiceParameterList* parameters);
  const JexResult& GetRawServiceInputParameterList(ConnectionID& connection, JexString& serviceName,
                                                   ServiceParameterList* parameters);
  const JexResult& GetServiceOutputParameterList(ConnectionID& connection, JexString& serviceName,
                                                 ServiceParameterList* parameters);
  const JexResult& GetServiceInfo(ConnectionID& connection, JexString& serviceName, ServiceInfo* info);
  const JexResult& SetServiceInfo(ConnectionID& connection, JexString& serviceName, ServiceInfo& info);
  const JexResult& SetServiceParameterList(ConnectionID& connection, JexString& serviceName,
                                           ServiceParameterList& inputs, ServiceParameterList& outputs);
  const JexResult& AddService(ConnectionID& connection, JexString& serviceName, ServiceInfo& info);
  const JexResult& DeleteService(ConnectionID& connection, JexString& serviceName);
  const JexResult& ListServices(ConnectionID& connection, OutVector* services);
  const JexResult& ListServicesInfo(ConnectionID& connection, OutVector* services);
  const JexResult& ListConnectedServices(ConnectionID& connection, OutVector* services);
  const JexResult& GetProfile(ConnectionID& connection, JexString& serviceName, JexString& profileName,
                              Profile* profile);
  const JexResult& AddProfile(ConnectionID& connection, JexString& serviceName, JexString& profileName,
                              Profile& profile);
  const JexResult& UpdateProfile(ConnectionID& connection, JexString& serviceName, JexString& profileName,
                                 Profile& profile);
  const JexResult& DeleteProfile(ConnectionID& connection, JexString& serviceName, JexString& profileName);
  const JexResult& ListProfiles(ConnectionID& connection, JexString& serviceName, OutVector* profiles);
  const JexResult& ListProfilesInfo(ConnectionID& connection, JexString& serviceName, OutVector* profiles);

 private:
  friend class jex::detail::Call;

  // The logging hook, called once at the end of every operation; it records
  // nothing (the library logs nothing).
  void LogSOAPMsg(const char* operation, const JexResult& result, DOMString request, DOMString reply);
  void FormSOAPLogFileName();

  char fURL[399];
};

#endif
