// BrokerProxy: the application's connection to the job broker.
//
// Contract:
// - The object holds the broker URL (local text, at most 398 characters; a
//   longer one is cut) and the settings of its calls (limits, TLS options,
//   a trace hook), and remembers how its last operation went. Each
//   operation performs one remote call from start to end in the caller's
//   thread: one SOAP request posted over a fresh connection (TCP, or TLS
//   for an https:// URL), the reply parsed, the out-values decoded into the
//   caller's objects (also when the broker answers with an error code), and
//   one of the JexResult constants returned.
// - Every failure on the library's side (connection, sending, reading, HTTP
//   status, HTTP framing, XML, a SOAP fault, a reply without a result, a
//   reached limit) gives JexResult::errUnknown; lastFailure() then says
//   which it was (phase, errno, HTTP status, fault texts, one readable
//   line). An operation that succeeds leaves lastFailure().phase None. The
//   only exception an operation raises is MalformedURLException, for a URL
//   that cannot be parsed or is neither http nor https.
// - Host names resolve to their IPv4 addresses first, then to their IPv6
//   ones, tried in that order; IPv6 literals are written in brackets
//   ("http://[::1]:8080/...").
// - setCallLimits bounds connecting, every wait and the whole call, and the
//   reply's size (JexCallLimits); setTlsOptions says how an https broker's
//   certificate is checked (JexTlsOptions: the system's trusted
//   certificates and the host name by default, TLS 1.2 or later).
// - setTraceHook sets a function called at the end of every operation with
//   what it sent and received (passwords masked), its result, its failure
//   and the time of each phase (JexTraceEvent), on the operation's thread;
//   an exception it raises is dropped. With no hook set, nothing of this is
//   built.
// - The caller owns every argument and out-parameter; operations write
//   element names (and, for some, converted texts) into the argument
//   objects and keep no pointer to them. List operations replace the
//   contents of the caller's OUT vector with new objects that the caller
//   frees with JexList::deleteOUTVector(vector, className); a failed list
//   call leaves the OUT vector as it was.
// - Each object starts the XML library's platform layer in its constructors
//   and shuts it down in its destructor (the layer counts nested start-ups);
//   a failure there raises HTTP_SOAPServerErrorException 599. A copy takes
//   the URL and the settings (limits, TLS options, trace hook); its last
//   failure starts empty.
//
// Threads: operations of different BrokerProxy objects may run on different
// threads at the same time; the values an operation writes and reads keep
// their working state per thread, so each thread behaves exactly as a lone
// one. One proxy is used by one thread at a time (an operation, a setter
// and lastFailure() included), and so is every argument object. A trace
// hook shared by proxies of several threads is called on each of them.
#ifndef JEX_PROXY_BROKERPROXY_H
#define JEX_PROXY_BROKERPROXY_H

#include <functional>
#include <memory>
#include <vector>

#include "jex/JexExport.h"
#include "jex/dom/DOMString.h"
#include "jex/soap/JexCallTypes.h"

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

// The library's parts of a proxy (its settings and last failure) and the
// library's access to them.
struct JexProxyState;
struct JexProxyAccess;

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

  // How the last operation of this proxy went (phase None before the first
  // and after one that succeeded).
  const JexCallFailure& lastFailure() const;
  // Called at the end of every later operation; an empty function removes
  // the hook.
  void setTraceHook(std::function<void(const JexTraceEvent&)> hook);
  void setCallLimits(const JexCallLimits& limits);
  const JexCallLimits& callLimits() const;
  void setTlsOptions(const JexTlsOptions& options);
  const JexTlsOptions& tlsOptions() const;
  /// Keeps connections open between calls (HTTP/1.1 persistent
  /// connections) when on; off by default, each call then uses a
  /// connection of its own. The proxy keeps at most 8 idle connections for
  /// its broker, each closed after a time shorter than the broker's own
  /// (its "Keep-Alive: timeout=" when given, else 4 s), and checks that an
  /// idle one is still open before using it. A reply that asks to close
  /// ("Connection: close"), an HTTP/1.0 reply, a reply whose body ends with
  /// the connection and one not read to its end close the connection. When
  /// a kept-alive connection fails before any reply byte arrived, the
  /// request is sent once more over a fresh connection only if none of it
  /// was written or if the operation only reads (the Get and List
  /// operations, Heartbeat); an operation that changes the broker's state
  /// is never sent twice. lastFailure() and the trace hook tell whether a
  /// connection was reused and whether a request was retried. A copy of
  /// the proxy takes this setting but none of the connections; turning
  /// reuse off closes the idle connections.
  void setConnectionReuse(bool reuse);
  /// Whether connections are kept open between calls.
  bool connectionReuse() const;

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
  const JexResult& SubmitBatch(ConnectionID& connection, JexString& batchName, JobStuffList& jobs, NotifyInfo& notify,
                               OutVector* subJobs, JobID* batchID);
  const JexResult& ListJobs(ConnectionID& connection, JobInfo& filter, OutVector* jobs);
  const JexResult& ListJobsInfo(ConnectionID& connection, JobInfo& filter, OutVector* jobs);

  // Provider side.
  const JexResult& AcceptRequests(ConnectionID& connection, JobID& jobID, JobInfo* info, JobParameterList* parameters);
  const JexResult& SubmitResults(ConnectionID& connection, JobID& jobID, JobInfo& info, JobParameterList& results);
  const JexResult& AcceptResults(ConnectionID& connection, JobID& jobID, JobInfo* info, JobParameterList* results);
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
  const JexResult& ListConnectedProviders(ConnectionID& connection, JexString& serviceName, OutVector* providers);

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
  friend struct JexProxyAccess;

  // The logging hook, called once at the end of every operation; it records
  // nothing (the library logs nothing).
  void LogSOAPMsg(const char* operation, const JexResult& result, DOMString request, DOMString reply);
  void FormSOAPLogFileName();

  char fURL[399];
  std::unique_ptr<JexProxyState> fState;
};

#endif
