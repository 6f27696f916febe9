// jex::Client and jex::Session: the modern interface to a job broker.
//
// Contract:
// - A Client names one broker (its URL and the options of its calls). It is
//   shared by any number of threads: each call runs on a proxy of its own,
//   taken from the client's pool and handed back afterwards, and no lock is
//   held across a call. Copies share the pool.
// - login() opens a broker connection and gives a Session. A Session is
//   move-only; logout() or its destructor closes the connection (the
//   destructor never throws). One session may be used from several threads
//   at once.
// - Every text is UTF-8, in and out (see Values.h). Every call whose result
//   is not success raises jex::Error; a list whose result means "nothing
//   there" (no jobs, no messages, no users, ...) is an empty list instead.
#ifndef JEX_CLIENT_CLIENT_H
#define JEX_CLIENT_CLIENT_H

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "jex/JexExport.h"
#include "jex/client/Error.h"
#include "jex/client/Values.h"

namespace jex {

class ClientCore;
class SessionCore;
class Provider;

/// How an https:// broker's certificate is checked: against the system's
/// trusted certificates, or those of caFile and caPath when either is
/// given; the URL's host must be named by the certificate. TLS 1.2 or later.
struct JEX_API TlsOptions {
  std::string caFile;      ///< a PEM file of trusted certificates
  std::string caPath;      ///< a folder of hashed PEM certificates
  bool verifyPeer = true;  ///< false skips both checks (the traffic stays encrypted): for tests only
};

/// The limits of one call: times in milliseconds (0: no limit) and the
/// reply's size in bytes (0: no limit).
struct JEX_API CallLimits {
  long connectMs = 30000;                                ///< connecting (all addresses of the host)
  long idleMs = 300000;                                  ///< each wait for the broker
  long totalMs = 900000;                                 ///< the whole call
  std::uint64_t maxReplyBytes = std::uint64_t(1) << 30;  ///< the reply body (1 GiB)
};

/// One finished call, as the trace hook sees it.
struct JEX_API TraceEvent {
  std::string operation;             ///< the broker operation ("Heartbeat", ...)
  std::string request;               ///< the request envelope as sent (UTF-8, passwords as "***")
  std::string reply;                 ///< the reply body as received (UTF-8, passwords as "***")
  std::optional<ResultCode> result;  ///< the result; none when the URL was refused
  CallFailure failure;               ///< what failed on the client's side (phase None when nothing)
};

/// The settings of a Client.
struct JEX_API ClientOptions {
  TlsOptions tls;     ///< how an https:// broker is checked
  CallLimits limits;  ///< the limits of each call
  /// Called at the end of every call, on the calling thread (an exception
  /// it raises is dropped); empty for none.
  std::function<void(const TraceEvent&)> trace;
  /// Keep connections alive between calls.
  bool reuseConnections = true;
  /// The machine name a login claims; empty for this machine's host name.
  std::string machine;
  /// Idle proxies the pool keeps at most (more are made while calls run at
  /// once, and dropped when handed back beyond this number).
  std::size_t maxIdleProxies = 32;
};

/// What a submission gives beside the service and the inputs.
struct JEX_API SubmitOptions {
  std::string name;               ///< the job's name
  int priority = 0;               ///< its priority
  std::string preferredProvider;  ///< the provider asked for, empty for any
  std::string consumer;           ///< the consumer to name, empty for none
  Notify notify;                  ///< how the broker tells of the outcome
  bool ignoreResults = false;     ///< no one will accept the results
};

/// One job of a batch.
struct JEX_API BatchJob {
  std::string service;    ///< the service that runs it
  Inputs inputs;          ///< its inputs
  SubmitOptions options;  ///< its name, priority, ... (its notify overrides the batch's)
};

/// The identifiers a submitted batch was given.
struct JEX_API BatchIds {
  JobId batch;              ///< the batch
  std::vector<JobId> jobs;  ///< its jobs, in the order submitted
};

/// Which jobs a listing matches: every member that is set (a text not
/// empty, a number not 0, a state given) must match.
struct JEX_API JobFilter {
  JobId id;                       ///< the job
  JobId batchId;                  ///< the batch
  std::string service;            ///< the service
  std::string provider;           ///< the provider working on it
  std::string preferredProvider;  ///< the provider asked for
  std::string consumer;           ///< the consumer named
  std::string user;               ///< the account that submitted it
  std::string name;               ///< the job's name
  int priority = 0;               ///< the priority
  std::optional<JobState> state;  ///< the state
};

/// The three forms in which the broker gives a service's input template.
enum class TemplateForm : int {
  Normal,   ///< the template with the service extended folded in
  Offline,  ///< as for a job submitted while no provider is connected
  Raw       ///< the service's own template, as stored
};

/// How wait() polls a job.
struct JEX_API WaitOptions {
  std::chrono::milliseconds firstInterval{50};  ///< the first pause between polls
  std::chrono::milliseconds maxInterval{2000};  ///< the pause doubles up to this
  std::chrono::milliseconds timeout{0};         ///< give up after this long (0: never)
  /// wait() returns once this is set (from another thread); null for none.
  const std::atomic<bool>* cancel = nullptr;
  /// Called with the job on each change of its state or status (also with
  /// the first record read).
  std::function<void(const JobInfo&)> onProgress;
};

/// A job a provider has accepted: the job and its inputs.
struct JEX_API AcceptedJob {
  JobInfo job;    ///< the job (state processing)
  Inputs inputs;  ///< its inputs
};

/// A job's results as its submitter accepts them.
struct JEX_API JobResults {
  JobInfo job;      ///< the job
  Outputs outputs;  ///< its results
};

/// An open broker connection and every operation a consumer, a provider or
/// an administrator needs. Move-only; logout() or the destructor closes the
/// connection. Methods may be called from several threads at once; each
/// raises jex::Error when the broker's result is not success (lists give an
/// empty list for "nothing there").
class JEX_API Session {
 public:
  /// Takes over the other session's connection; the other is logged out.
  Session(Session&& other) noexcept;
  /// Logs this session out (quietly) and takes over the other's connection.
  Session& operator=(Session&& other) noexcept;
  /// Logs out, quietly (never throws).
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  /// Closes the connection (Disconnect); raises jex::Error when the broker
  /// refuses. Afterwards the session is logged out, whatever the outcome;
  /// a second logout does nothing.
  void logout();
  /// True until logout (or a move away).
  bool loggedIn() const;
  /// The connection's identifier.
  const ConnectionId& connectionId() const;
  /// The account the session logged in as.
  const std::string& user() const;

  /// @name Connection
  /// @{

  /// Tells the broker the connection is alive.
  void heartbeat();
  /// The description of this connection.
  ConnectionInfo connectionInfo();
  /// The description of another connection.
  ConnectionInfo connectionInfo(const ConnectionId& id);
  /// @}

  /// @name Consumer
  /// @{

  /// Submits a job for the service with the inputs; returns its identifier.
  JobId submit(const std::string& service, const Inputs& inputs, const SubmitOptions& options = {});
  /// Submits a batch of jobs under the name.
  BatchIds submitBatch(const std::string& batchName, const std::vector<BatchJob>& jobs, const Notify& notify = {});
  /// The job's record.
  JobInfo job(const JobId& id);
  /// The job's state.
  JobState state(const JobId& id);
  /// The job's inputs.
  Inputs parameters(const JobId& id);
  /// Replaces the inputs of a job that has not started.
  void setParameters(const JobId& id, const Inputs& inputs);
  /// Cancels the job.
  void cancel(const JobId& id);
  /// Pauses the job.
  void pause(const JobId& id);
  /// Resumes a paused job.
  void resume(const JobId& id);
  /// Queues a finished job again.
  void restart(const JobId& id);
  /// Deletes the job.
  void deleteJob(const JobId& id);
  /// Changes the job's priority.
  void setPriority(const JobId& id, int priority);
  /// The records of the jobs that match the filter (every job the account
  /// may read by default).
  std::vector<JobInfo> jobs(const JobFilter& filter = {});
  /// The identifiers of the jobs that match the filter.
  std::vector<JobId> jobIds(const JobFilter& filter = {});
  /// Accepts the results of a finished job (the job then moves to
  /// history); raises jex::Error JobNotFinished while it runs.
  Outputs results(const JobId& id);
  /// Accepts the results of a finished job, with its record.
  JobResults acceptResults(const JobId& id);
  /// The identifiers of jobs whose results wait to be accepted.
  std::vector<JobId> finishedJobs();
  /// Polls the job until it is done, failed or cancelled (see WaitOptions)
  /// and returns its last record: the final one, or, when the timeout
  /// passed or the cancel flag was set first, the latest one (check
  /// isFinal(record.state)).
  JobInfo wait(const JobId& id, const WaitOptions& options = {});
  /// @}

  /// @name Messages
  /// @{

  /// Sends a message to the recipient.
  void send(const Recipient& to, const std::string& body, const std::string& type = MessageType::kUserInfo);
  /// Replies to a message.
  void reply(const MessageId& original, const std::string& body, const std::string& type = MessageType::kUserInfo);
  /// The identifiers of the messages addressed to this connection.
  std::vector<MessageId> inbox();
  /// The identifiers of the messages from the sender.
  std::vector<MessageId> messagesFrom(const Recipient& sender);
  /// A message, left in the inbox.
  Message message(const MessageId& id);
  /// A message, taken out of the inbox.
  Message acceptMessage(const MessageId& id);
  /// Deletes a message.
  void deleteMessage(const MessageId& id);
  /// @}

  /// @name Services and profiles
  /// @{

  /// The names of the registered services.
  std::vector<std::string> serviceNames();
  /// The names of the services with a connected provider.
  std::vector<std::string> connectedServiceNames();
  /// The registered services.
  std::vector<ServiceInfo> services();
  /// One service with its input and output templates (the input template
  /// of offline jobs while no provider of it is connected).
  Service service(const std::string& name);
  /// A service's input template in one of its forms (empty when it has none).
  std::vector<ParameterTemplate> inputTemplate(const std::string& service, TemplateForm form = TemplateForm::Normal);
  /// A service's output template (empty when it has none).
  std::vector<ParameterTemplate> outputTemplate(const std::string& service);
  /// The names of a service's profiles.
  std::vector<std::string> profileNames(const std::string& service);
  /// A service's profiles.
  std::vector<Profile> profiles(const std::string& service);
  /// One profile.
  Profile profile(const std::string& service, const std::string& name);
  /// Stores a new profile (its service and name say where).
  void addProfile(const Profile& profile);
  /// Replaces a stored profile.
  void updateProfile(const Profile& profile);
  /// Deletes a profile.
  void deleteProfile(const std::string& service, const std::string& name);
  /// @}

  /// @name Administration
  /// @{

  /// Registers a service.
  void addService(const ServiceInfo& service);
  /// Replaces a service's description.
  void setServiceInfo(const ServiceInfo& service);
  /// Replaces a service's input and output templates.
  void setTemplates(const std::string& service, const std::vector<ParameterTemplate>& inputs,
                    const std::vector<ParameterTemplate>& outputs);
  /// Deletes a service.
  void deleteService(const std::string& name);
  /// The names of the user accounts.
  std::vector<std::string> userNames();
  /// The user accounts.
  std::vector<UserInfo> users();
  /// The names of the connected users.
  std::vector<std::string> connectedUserNames();
  /// One user account.
  UserInfo userInfo(const std::string& name);
  /// Creates a user account; returns it as the broker keeps it.
  UserInfo addUser(const std::string& name, const std::string& password);
  /// Replaces a user's description (its name says which).
  void setUserInfo(const UserInfo& user);
  /// Deletes a user account.
  void deleteUser(const std::string& name);
  /// Sets a user's password.
  void changePassword(const std::string& user, const std::string& password);
  /// The names of a service's providers.
  std::vector<std::string> providerNames(const std::string& service);
  /// The names of a service's connected providers.
  std::vector<std::string> connectedProviderNames(const std::string& service);
  /// One provider.
  ProviderInfo providerInfo(const std::string& service, const std::string& provider);
  /// Registers a provider (its service and name say where).
  void addProvider(const ProviderInfo& provider);
  /// Replaces a provider's description.
  void setProviderInfo(const ProviderInfo& provider);
  /// Deletes a provider.
  void deleteProvider(const std::string& service, const std::string& provider);
  /// Lets the account serve the provider (an empty user unbinds it).
  void bindProvider(const std::string& service, const std::string& provider, const std::string& user);
  /// @}

  /// @name Provider
  /// @{

  /// The identifiers of the requests waiting for this provider.
  std::vector<JobId> requests();
  /// Accepts the next request; none when no request waits.
  std::optional<AcceptedJob> acceptRequest();
  /// Reports a job's progress (the job's record as accepted).
  void reportProgress(const JobInfo& job, double percentDone, const std::string& detail = "");
  /// Submits a job's results; the job is done.
  void submitResults(const JobInfo& job, const Outputs& outputs);
  /// Ends a job as failed with the description as its error.
  void failJob(const JobInfo& job, const std::string& description);
  /// @}

 private:
  friend class Client;
  friend class Provider;
  explicit Session(std::unique_ptr<SessionCore> core);

  std::unique_ptr<SessionCore> fCore;
};

/// A broker, as a client sees it: its URL and the options of the calls.
/// Shared by any number of threads (see the contract above).
class JEX_API Client {
 public:
  /// A client of the broker at the URL (http:// or https://). Nothing is
  /// sent yet; a URL that cannot be used raises jex::Error at the first call.
  explicit Client(std::string url, ClientOptions options = {});
  /// Copies share the pool of proxies.
  Client(const Client& other);
  /// Copies share the pool of proxies.
  Client& operator=(const Client& other);
  /// Moves the pool.
  Client(Client&& other) noexcept;
  /// Moves the pool.
  Client& operator=(Client&& other) noexcept;
  /// Sessions made by the client stay usable.
  ~Client();

  /// The broker URL.
  const std::string& url() const;
  /// The options.
  const ClientOptions& options() const;

  /// Logs in as the user; raises jex::Error (BadUserOrPassword, ...) when
  /// the broker refuses.
  Session login(const std::string& user, const std::string& password, const std::string& application = "") const;
  /// Logs in as the provider of the service, with the account bound to it.
  Provider provider(const std::string& service, const std::string& provider, const std::string& user,
                    const std::string& password, const std::string& application = "") const;

 private:
  std::shared_ptr<ClientCore> fCore;
};

}  // namespace jex

#endif
