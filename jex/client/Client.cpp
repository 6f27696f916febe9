// jex::Client and jex::Session: each method is one broker operation on a
// pooled proxy, with plain values converted to records and back.
#include "jex/client/Client.h"

#include <unistd.h>

#include <thread>

#include "jex/client/Provider.h"
#include "jex/client/internal/ClientCore.h"
#include "jex/client/internal/Convert.h"
#include "jex/client/internal/FastLists.h"
#include "jex/proxy/internal/Call.h"
#include "jex/records/JexOutVector.h"
#include "jex/records/MessageBodies.h"
#include "jex/value/JexScalars.h"

namespace jex {

using detail::local;
using detail::raw;
using detail::runOn;
using detail::utf8;

// ---- The pool

ClientCore::ClientCore(std::string url, ClientOptions options) : fUrl(std::move(url)), fOptions(std::move(options)) {}

// The one place where a new proxy takes the client's options.
void ClientCore::configure(BrokerProxy& proxy) const {
  JexCallLimits limits;
  limits.connectMs = fOptions.limits.connectMs;
  limits.idleMs = fOptions.limits.idleMs;
  limits.totalMs = fOptions.limits.totalMs;
  limits.maxReplyBytes = fOptions.limits.maxReplyBytes;
  proxy.setCallLimits(limits);
  JexTlsOptions tls;
  tls.caFile = fOptions.tls.caFile;
  tls.caPath = fOptions.tls.caPath;
  tls.verifyPeer = fOptions.tls.verifyPeer;
  proxy.setTlsOptions(tls);
  if (fOptions.trace) {
    auto hook = fOptions.trace;
    proxy.setTraceHook([hook](const JexTraceEvent& e) { hook(detail::traceOf(e)); });
  }
  // Connection reuse: fOptions.reuseConnections is to be handed to the
  // proxy here once proxies keep connections alive between calls; until
  // then every call opens a fresh connection.
}

std::unique_ptr<BrokerProxy> ClientCore::acquire() {
  {
    std::lock_guard<std::mutex> lock(fMutex);
    if (!fIdle.empty()) {
      std::unique_ptr<BrokerProxy> proxy = std::move(fIdle.back());
      fIdle.pop_back();
      return proxy;
    }
  }
  auto proxy = std::make_unique<BrokerProxy>(fUrl.c_str());
  configure(*proxy);
  return proxy;
}

void ClientCore::release(std::unique_ptr<BrokerProxy> proxy) {
  if (!proxy) return;
  std::unique_lock<std::mutex> lock(fMutex);
  if (fIdle.size() < fOptions.maxIdleProxies) {
    fIdle.push_back(std::move(proxy));
    return;
  }
  lock.unlock();
  proxy.reset();
}

ConnectionID SessionCore::record(const char* operation) const {
  if (!open()) {
    CallFailure f;
    f.detail = "the session is logged out";
    throw Error(ResultCode::BadConnectionID, operation, f);
  }
  return ConnectionID(JexString(fId.str().c_str()));
}

namespace detail {

bool accept(BrokerProxy& proxy, const char* operation, const JexResult& result,
            std::initializer_list<ResultCode> nothing) {
  if (result == JexResult::errNone) return true;
  const ResultCode code = codeOf(result);
  for (ResultCode c : nothing)
    if (c == code) return false;
  throw Error(code, operation, code == ResultCode::Unknown ? failureOf(proxy.lastFailure()) : CallFailure{});
}

void raiseRefusedUrl(BrokerProxy& proxy, const char* operation) {
  throw Error(ResultCode::Unknown, operation, failureOf(proxy.lastFailure()));
}

}  // namespace detail

namespace {

constexpr std::initializer_list<ResultCode> kNoJobs = {ResultCode::NoJobs};

// Runs a Call built by make(proxy) (a list operation read by its own
// reader) as runOn runs an operation.
template <class Make>
bool runCall(ClientCore& core, const char* operation, Make&& make, std::initializer_list<ResultCode> nothing) {
  return runOn(
      core, operation,
      [&](BrokerProxy& proxy) -> const JexResult& {
        detail::Call call(proxy, operation);
        make(call);
        return call.run();
      },
      nothing);
}

// The job filter as a record in local text (list calls made here send it
// as it is).
::JobInfo filterRecord(const JobFilter& f) {
  ::JobInfo r;
  r.setID(JobID(local(f.id.str())));
  r.setBatchID(JobID(local(f.batchId.str())));
  r.setService(local(f.service));
  r.setProvider(local(f.provider));
  r.setPreferredProvider(local(f.preferredProvider));
  r.setConsumer(local(f.consumer));
  r.setUser(local(f.user));
  r.setName(local(f.name));
  r.setPriority(f.priority);
  r.setState(f.state ? static_cast<int>(*f.state) : static_cast<int>(JobState::Unknown));
  return r;
}

::JobInfo submissionRecord(const SubmitOptions& o) {
  ::JobInfo r;
  r.setName(local(o.name));
  r.setPriority(o.priority);
  r.setPreferredProvider(local(o.preferredProvider));
  r.setConsumer(local(o.consumer));
  r.setIgnoreResults(o.ignoreResults);
  r.setNotify(detail::recordOf(o.notify));
  return r;
}

// Parameters made from values, kept alive for as long as a list points at
// them.
struct ParameterRecords {
  std::vector<Parameter> parameters;
  std::vector<BaseConstruct*> pointers;
  template <class Items>
  explicit ParameterRecords(const Items& items) {
    parameters.reserve(items.size());
    for (const auto& item : items) parameters.push_back(detail::recordOf(item));
    for (Parameter& p : parameters) pointers.push_back(&p);
  }
};

std::vector<JobId> jobIdsOf(const std::vector<std::string>& ids) {
  std::vector<JobId> out;
  out.reserve(ids.size());
  for (const std::string& id : ids) out.emplace_back(id);
  return out;
}

std::vector<MessageId> messageIdsOf(const std::vector<std::string>& ids) {
  std::vector<MessageId> out;
  out.reserve(ids.size());
  for (const std::string& id : ids) out.emplace_back(id);
  return out;
}

std::vector<std::string> nameList(SessionCore& s, const char* operation, const char* member,
                                  std::initializer_list<ResultCode> nothing, const std::string* service = nullptr) {
  std::vector<std::string> names;
  ConnectionID connection = s.record(operation);
  JexString serviceName = service ? local(*service) : JexString("");
  runCall(
      s.client(), operation,
      [&](detail::Call& call) {
        call.arg("connectionID", connection);
        if (service) call.arg("serviceName", serviceName);
        call.outWith(member, [&](const DOM_Element& e) { names = detail::readNameList(e); });
      },
      nothing);
  return names;
}

std::vector<std::string> idList(SessionCore& s, const char* operation, const char* member, const char* itemTag,
                                std::initializer_list<ResultCode> nothing, BaseConstruct* filter = nullptr,
                                const char* filterName = nullptr) {
  std::vector<std::string> ids;
  ConnectionID connection = s.record(operation);
  runCall(
      s.client(), operation,
      [&](detail::Call& call) {
        call.arg("connectionID", connection);
        if (filter != nullptr) {
          if (auto* job = dynamic_cast<::JobInfo*>(filter))
            call.arg(filterName, *job);
          else
            call.arg(filterName, *static_cast<MessageInfo*>(filter));
        }
        call.outWith(member, [&](const DOM_Element& e) { ids = detail::readIdList(e, itemTag); });
      },
      nothing);
  return ids;
}

// A job operation that takes only the job's identifier.
void jobCommand(SessionCore& s, const char* operation, const JobId& id,
                const JexResult& (BrokerProxy::*op)(ConnectionID&, JobID&)) {
  ConnectionID connection = s.record(operation);
  JobID job(local(id.str()));
  runOn(s.client(), operation, [&](BrokerProxy& p) -> const JexResult& { return (p.*op)(connection, job); });
}

std::vector<ParameterTemplate> templateQuery(SessionCore& s, const char* operation, const std::string& service,
                                             const JexResult& (BrokerProxy::*op)(ConnectionID&, JexString&,
                                                                                 ServiceParameterList*)) {
  ConnectionID connection = s.record(operation);
  JexString name = raw(service);
  JexOutVector<Parameter> owner;
  ServiceParameterList list(owner.get());
  // A service without a template has no parameters.
  if (!runOn(s.client(), operation,
             [&](BrokerProxy& p) -> const JexResult& { return (p.*op)(connection, name, &list); },
             {ResultCode::NoTemplate}))
    return {};
  return detail::templatesOf(list);
}

}  // namespace

// ---- Session

Session::Session(std::unique_ptr<SessionCore> core) : fCore(std::move(core)) {}
Session::Session(Session&& other) noexcept = default;

Session& Session::operator=(Session&& other) noexcept {
  if (this != &other) {
    try {
      logout();
    } catch (...) {
    }
    fCore = std::move(other.fCore);
  }
  return *this;
}

Session::~Session() {
  try {
    logout();
  } catch (...) {
  }
}

void Session::logout() {
  if (!fCore || !fCore->open()) return;
  ConnectionID connection = fCore->record("Disconnect");
  if (!fCore->close()) return;
  runOn(fCore->client(), "Disconnect", [&](BrokerProxy& p) -> const JexResult& { return p.Disconnect(connection); });
}

bool Session::loggedIn() const { return fCore && fCore->open(); }

const ConnectionId& Session::connectionId() const {
  static const ConnectionId kNone;
  return fCore ? fCore->id() : kNone;
}

const std::string& Session::user() const {
  static const std::string kNone;
  return fCore ? fCore->user() : kNone;
}

void Session::heartbeat() {
  ConnectionID connection = fCore->record("Heartbeat");
  runOn(fCore->client(), "Heartbeat", [&](BrokerProxy& p) -> const JexResult& { return p.Heartbeat(connection); });
}

ConnectionInfo Session::connectionInfo() { return connectionInfo(fCore->id()); }

ConnectionInfo Session::connectionInfo(const ConnectionId& id) {
  ConnectionID connection = fCore->record("GetConnectionInfo");
  ConnectionID asked(JexString(id.str().c_str()));
  ::ConnectionInfo info;
  runOn(fCore->client(), "GetConnectionInfo",
        [&](BrokerProxy& p) -> const JexResult& { return p.GetConnectionInfo(connection, asked, &info); });
  return detail::valueOf(info);
}

JobId Session::submit(const std::string& service, const Inputs& inputs, const SubmitOptions& options) {
  ConnectionID connection = fCore->record("SubmitJob");
  JexString serviceName = raw(service);  // SubmitJob converts it
  ::JobInfo info = submissionRecord(options);
  ParameterRecords records(inputs);
  JobParameterList parameters(&records.pointers);
  JobID id;
  runOn(fCore->client(), "SubmitJob", [&](BrokerProxy& p) -> const JexResult& {
    return p.SubmitJob(connection, serviceName, info, parameters, &id);
  });
  return JobId(utf8(id.getID()));
}

BatchIds Session::submitBatch(const std::string& batchName, const std::vector<BatchJob>& jobs, const Notify& notify) {
  ConnectionID connection = fCore->record("SubmitBatch");
  JexString name = raw(batchName);  // SubmitBatch converts it
  std::vector<std::unique_ptr<ParameterRecords>> records;
  std::vector<std::unique_ptr<JobStuff>> stuff;
  std::vector<BaseConstruct*> pointers;
  for (const BatchJob& job : jobs) {
    records.push_back(std::make_unique<ParameterRecords>(job.inputs));
    JobParameterList parameters(&records.back()->pointers);
    stuff.push_back(std::make_unique<JobStuff>(submissionRecord(job.options), parameters, local(job.service),
                                               job.options.priority));
    pointers.push_back(stuff.back().get());
  }
  JobStuffList list(&pointers);
  NotifyInfo notifyRecord = detail::recordOf(notify);
  JobID batch;
  JexOutVector<JobID> subJobs;
  runOn(fCore->client(), "SubmitBatch", [&](BrokerProxy& p) -> const JexResult& {
    return p.SubmitBatch(connection, name, list, notifyRecord, subJobs.get(), &batch);
  });
  BatchIds ids;
  ids.batch = JobId(utf8(batch.getID()));
  for (const JobID& id : subJobs) ids.jobs.emplace_back(utf8(id.getID()));
  return ids;
}

JobInfo Session::job(const JobId& id) {
  ConnectionID connection = fCore->record("GetJobInfo");
  JobID job(local(id.str()));
  ::JobInfo info;
  runOn(fCore->client(), "GetJobInfo",
        [&](BrokerProxy& p) -> const JexResult& { return p.GetJobInfo(connection, job, &info); });
  return detail::valueOf(info);
}

JobState Session::state(const JobId& id) { return job(id).state; }

Inputs Session::parameters(const JobId& id) {
  ConnectionID connection = fCore->record("GetJobParams");
  JobID job(local(id.str()));
  JexOutVector<Parameter> owner;
  JobParameterList list(owner.get());
  runOn(fCore->client(), "GetJobParams",
        [&](BrokerProxy& p) -> const JexResult& { return p.GetJobParams(connection, job, &list); });
  return detail::valuesOf(list);
}

void Session::setParameters(const JobId& id, const Inputs& inputs) {
  ConnectionID connection = fCore->record("SetJobParams");
  JobID job(local(id.str()));
  ParameterRecords records(inputs);
  JobParameterList list(&records.pointers);
  runOn(fCore->client(), "SetJobParams",
        [&](BrokerProxy& p) -> const JexResult& { return p.SetJobParams(connection, job, list); });
}

void Session::cancel(const JobId& id) { jobCommand(*fCore, "CancelJob", id, &BrokerProxy::CancelJob); }
void Session::pause(const JobId& id) { jobCommand(*fCore, "PauseJob", id, &BrokerProxy::PauseJob); }
void Session::resume(const JobId& id) { jobCommand(*fCore, "ResumeJob", id, &BrokerProxy::ResumeJob); }
void Session::restart(const JobId& id) { jobCommand(*fCore, "RestartJob", id, &BrokerProxy::RestartJob); }
void Session::deleteJob(const JobId& id) { jobCommand(*fCore, "DeleteJob", id, &BrokerProxy::DeleteJob); }

void Session::setPriority(const JobId& id, int priority) {
  ConnectionID connection = fCore->record("SetJobInfo");
  JobID job(local(id.str()));
  // The record read back, with the new priority: what the owner may change
  // goes as it is. SetJobInfo converts five of its texts itself.
  ::JobInfo info;
  runOn(fCore->client(), "GetJobInfo",
        [&](BrokerProxy& p) -> const JexResult& { return p.GetJobInfo(connection, job, &info); });
  JobInfo value = detail::valueOf(info);
  ::JobInfo change = detail::recordOf(value);
  change.setName(raw(value.name));
  change.setPreferredProvider(raw(value.preferredProvider));
  change.setService(raw(value.service));
  change.setUser(raw(value.user));
  NotifyInfo notify = change.getNotify();
  notify.setAddress(raw(value.notify.address));
  change.setNotify(notify);
  change.setPriority(priority);
  runOn(fCore->client(), "SetJobInfo",
        [&](BrokerProxy& p) -> const JexResult& { return p.SetJobInfo(connection, job, change); });
}

std::vector<JobInfo> Session::jobs(const JobFilter& filter) {
  std::vector<JobInfo> out;
  ConnectionID connection = fCore->record("ListJobsInfo");
  ::JobInfo record = filterRecord(filter);
  runCall(
      fCore->client(), "ListJobsInfo",
      [&](detail::Call& call) {
        call.arg("connectionID", connection)
            .arg("jobInfo", record)
            .outWith("JobInfosAsString", [&](const DOM_Element& e) { out = detail::readJobInfoList(e); });
      },
      kNoJobs);
  return out;
}

std::vector<JobId> Session::jobIds(const JobFilter& filter) {
  ::JobInfo record = filterRecord(filter);
  return jobIdsOf(idList(*fCore, "ListJobs", "JobIDsAsString", "JobID", kNoJobs, &record, "jobInfo"));
}

JobResults Session::acceptResults(const JobId& id) {
  ConnectionID connection = fCore->record("AcceptResults");
  JobID job(local(id.str()));
  ::JobInfo info;
  JexOutVector<Parameter> owner;
  JobParameterList list(owner.get());
  runOn(fCore->client(), "AcceptResults",
        [&](BrokerProxy& p) -> const JexResult& { return p.AcceptResults(connection, job, &info, &list); });
  return JobResults{detail::valueOf(info), detail::valuesOf(list)};
}

Outputs Session::results(const JobId& id) { return acceptResults(id).outputs; }

std::vector<JobId> Session::finishedJobs() {
  return jobIdsOf(idList(*fCore, "ListResults", "result", "JobID", kNoJobs));
}

JobInfo Session::wait(const JobId& id, const WaitOptions& options) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  const auto cancelled = [&] { return options.cancel != nullptr && options.cancel->load(); };
  std::chrono::milliseconds interval = std::max(options.firstInterval, std::chrono::milliseconds(1));
  std::optional<JobInfo> last;
  for (;;) {
    JobInfo now = job(id);
    if (options.onProgress && (!last || now.state != last->state || now.status != last->status))
      options.onProgress(now);
    last = std::move(now);
    if (isFinal(last->state) || cancelled()) return *last;
    // Sleep in short steps, so that the cancel flag and the timeout are
    // seen soon.
    const Clock::time_point wake = Clock::now() + interval;
    for (;;) {
      const Clock::time_point t = Clock::now();
      if (options.timeout.count() > 0 && t - start >= options.timeout) return *last;
      if (cancelled()) return *last;
      if (t >= wake) break;
      std::this_thread::sleep_for(std::min<Clock::duration>(wake - t, std::chrono::milliseconds(20)));
    }
    interval = std::min(interval * 2, std::max(options.maxInterval, std::chrono::milliseconds(1)));
  }
}

void Session::send(const Recipient& to, const std::string& body, const std::string& type) {
  ConnectionID connection = fCore->record("SubmitMessage");
  ::Recipient recipient = detail::recordOf(to);
  MessageInfo info;
  info.setTo(recipient);
  info.setBody(local(body));
  info.setType(::MessageType(local(type)));
  runOn(fCore->client(), "SubmitMessage",
        [&](BrokerProxy& p) -> const JexResult& { return p.SubmitMessage(connection, recipient, info); });
}

void Session::reply(const MessageId& original, const std::string& body, const std::string& type) {
  ConnectionID connection = fCore->record("SubmitReply");
  ::MessageID id(local(original.str()));
  MessageInfo info;
  info.setBody(local(body));
  info.setType(::MessageType(local(type)));
  runOn(fCore->client(), "SubmitReply",
        [&](BrokerProxy& p) -> const JexResult& { return p.SubmitReply(connection, id, info); });
}

std::vector<MessageId> Session::inbox() {
  return messageIdsOf(idList(*fCore, "ListMyMessages", "MessagesAsString", "MessageID", {ResultCode::NoMessages}));
}

std::vector<MessageId> Session::messagesFrom(const Recipient& sender) {
  MessageInfo filter;
  filter.setFrom(detail::recordOf(sender));
  return messageIdsOf(
      idList(*fCore, "ListMessages", "MessagesAsString", "MessageID", {ResultCode::NoMessages}, &filter, "info"));
}

Message Session::message(const MessageId& id) {
  ConnectionID connection = fCore->record("GetMessageInfo");
  ::MessageID message(local(id.str()));
  MessageInfo info;
  runOn(fCore->client(), "GetMessageInfo",
        [&](BrokerProxy& p) -> const JexResult& { return p.GetMessageInfo(connection, message, &info); });
  return detail::valueOf(info);
}

Message Session::acceptMessage(const MessageId& id) {
  ConnectionID connection = fCore->record("AcceptMessage");
  ::MessageID message(local(id.str()));
  MessageInfo info;
  runOn(fCore->client(), "AcceptMessage",
        [&](BrokerProxy& p) -> const JexResult& { return p.AcceptMessage(connection, message, &info); });
  return detail::valueOf(info);
}

void Session::deleteMessage(const MessageId& id) {
  ConnectionID connection = fCore->record("DeleteMessage");
  ::MessageID message(local(id.str()));
  runOn(fCore->client(), "DeleteMessage",
        [&](BrokerProxy& p) -> const JexResult& { return p.DeleteMessage(connection, message); });
}

std::vector<std::string> Session::serviceNames() {
  return nameList(*fCore, "ListServices", "servicesAsString", {ResultCode::NoKnownServices});
}

std::vector<std::string> Session::connectedServiceNames() {
  return nameList(*fCore, "ListConnectedServices", "servicesAsString",
                  {ResultCode::NoConnectedServices, ResultCode::NoKnownServices});
}

std::vector<ServiceInfo> Session::services() {
  ConnectionID connection = fCore->record("ListServicesInfo");
  JexOutVector<::ServiceInfo> list;
  std::vector<ServiceInfo> out;
  if (!runOn(fCore->client(), "ListServicesInfo",
             [&](BrokerProxy& p) -> const JexResult& { return p.ListServicesInfo(connection, list.get()); },
             {ResultCode::NoKnownServices}))
    return out;
  for (const ::ServiceInfo& s : list) out.push_back(detail::valueOf(s));
  return out;
}

Service Session::service(const std::string& name) {
  ConnectionID connection = fCore->record("GetServiceInfo");
  JexString serviceName = raw(name);  // the query converts it
  JexOutVector<ParameterType> types;
  ::ServiceInfo info(types.get());
  runOn(fCore->client(), "GetServiceInfo",
        [&](BrokerProxy& p) -> const JexResult& { return p.GetServiceInfo(connection, serviceName, &info); });
  Service s;
  s.info = detail::valueOf(info);
  try {
    s.inputs = inputTemplate(name);
  } catch (const Error& e) {
    // With no provider connected the broker gives the template of jobs
    // submitted offline.
    if (e.code() != ResultCode::NoConnectedProviders) throw;
    s.inputs = inputTemplate(name, TemplateForm::Offline);
  }
  s.outputs = outputTemplate(name);
  return s;
}

std::vector<ParameterTemplate> Session::inputTemplate(const std::string& service, TemplateForm form) {
  switch (form) {
    case TemplateForm::Offline:
      return templateQuery(*fCore, "GetOfflineServiceInputParameterList", service,
                           &BrokerProxy::GetOfflineServiceInputParameterList);
    case TemplateForm::Raw:
      return templateQuery(*fCore, "GetRawServiceInputParameterList", service,
                           &BrokerProxy::GetRawServiceInputParameterList);
    case TemplateForm::Normal:
      break;
  }
  return templateQuery(*fCore, "GetServiceInputParameterList", service, &BrokerProxy::GetServiceInputParameterList);
}

std::vector<ParameterTemplate> Session::outputTemplate(const std::string& service) {
  return templateQuery(*fCore, "GetServiceOutputParameterList", service, &BrokerProxy::GetServiceOutputParameterList);
}

std::vector<std::string> Session::profileNames(const std::string& service) {
  return nameList(*fCore, "ListProfiles", "profilesAsString", {ResultCode::NoKnownProfiles}, &service);
}

std::vector<Profile> Session::profiles(const std::string& service) {
  std::vector<Profile> out;
  ConnectionID connection = fCore->record("ListProfilesInfo");
  JexString serviceName = local(service);
  runCall(fCore->client(), "ListProfilesInfo",
          [&](detail::Call& call) {
            call.arg("connectionID", connection)
                .arg("serviceName", serviceName)
                .outWith("profilesAsString", [&](const DOM_Element& e) { out = detail::readProfileList(e); });
          },
          {ResultCode::NoKnownProfiles});
  return out;
}

Profile Session::profile(const std::string& service, const std::string& name) {
  Profile out;
  ConnectionID connection = fCore->record("GetProfile");
  JexString serviceName = local(service);
  JexString profileName = local(name);
  runCall(fCore->client(), "GetProfile",
          [&](detail::Call& call) {
            call.arg("connectionID", connection)
                .arg("serviceName", serviceName)
                .arg("profileName", profileName)
                .outWith("profileAsString", [&](const DOM_Element& e) { out = detail::readProfile(e); });
          },
          {});
  return out;
}

namespace {

void storeProfile(SessionCore& s, const char* operation, const Profile& profile,
                  const JexResult& (BrokerProxy::*op)(ConnectionID&, JexString&, JexString&, ::Profile&)) {
  ConnectionID connection = s.record(operation);
  JexString serviceName = local(profile.service);
  JexString profileName = local(profile.name);
  ParameterRecords records(profile.parameters);
  ::Profile record(&records.pointers);
  record.setName(local(profile.name));
  record.setServiceName(local(profile.service));
  runOn(s.client(), operation,
        [&](BrokerProxy& p) -> const JexResult& { return (p.*op)(connection, serviceName, profileName, record); });
}

}  // namespace

void Session::addProfile(const Profile& profile) {
  storeProfile(*fCore, "AddProfile", profile, &BrokerProxy::AddProfile);
}

void Session::updateProfile(const Profile& profile) {
  storeProfile(*fCore, "UpdateProfile", profile, &BrokerProxy::UpdateProfile);
}

void Session::deleteProfile(const std::string& service, const std::string& name) {
  ConnectionID connection = fCore->record("DeleteProfile");
  JexString serviceName = local(service);
  JexString profileName = local(name);
  runOn(fCore->client(), "DeleteProfile",
        [&](BrokerProxy& p) -> const JexResult& { return p.DeleteProfile(connection, serviceName, profileName); });
}

namespace {

struct ServiceRecord {
  std::vector<ParameterType> types;
  std::vector<BaseConstruct*> pointers;
  ::ServiceInfo info{&pointers};
  explicit ServiceRecord(const ServiceInfo& s) {
    types.reserve(s.requiredTypes.size());
    for (const std::string& t : s.requiredTypes) {
      ParameterType type;
      type.setType(local(t));
      types.push_back(type);
    }
    for (ParameterType& t : types) pointers.push_back(&t);
    info.setName(local(s.name));
    info.setUIName(local(s.uiName));
    info.setUIDescription(local(s.uiDescription));
    info.setVersion(local(s.version));
    info.setManufacturer(local(s.manufacturer));
    info.setGUIURL(local(s.guiUrl));
    info.setSuperClass(local(s.superclass));
    info.setSuperclassVersion(local(s.superclassVersion));
  }
};

}  // namespace

void Session::addService(const ServiceInfo& service) {
  ConnectionID connection = fCore->record("AddService");
  JexString name = local(service.name);
  ServiceRecord record(service);
  runOn(fCore->client(), "AddService",
        [&](BrokerProxy& p) -> const JexResult& { return p.AddService(connection, name, record.info); });
}

void Session::setServiceInfo(const ServiceInfo& service) {
  ConnectionID connection = fCore->record("SetServiceInfo");
  JexString name = local(service.name);
  ServiceRecord record(service);
  runOn(fCore->client(), "SetServiceInfo",
        [&](BrokerProxy& p) -> const JexResult& { return p.SetServiceInfo(connection, name, record.info); });
}

void Session::setTemplates(const std::string& service, const std::vector<ParameterTemplate>& inputs,
                           const std::vector<ParameterTemplate>& outputs) {
  ConnectionID connection = fCore->record("SetServiceParameterList");
  JexString name = local(service);
  ParameterRecords in(inputs), out(outputs);
  ServiceParameterList inList(&in.pointers), outList(&out.pointers);
  inList.setDirection(ServiceParameterList::INPUT_SERVICE_PARAMETER);
  inList.setServiceName(local(service));
  outList.setDirection(ServiceParameterList::OUTPUT_SERVICE_PARAMETER);
  outList.setServiceName(local(service));
  runOn(fCore->client(), "SetServiceParameterList", [&](BrokerProxy& p) -> const JexResult& {
    return p.SetServiceParameterList(connection, name, inList, outList);
  });
}

void Session::deleteService(const std::string& name) {
  ConnectionID connection = fCore->record("DeleteService");
  JexString serviceName = local(name);
  runOn(fCore->client(), "DeleteService",
        [&](BrokerProxy& p) -> const JexResult& { return p.DeleteService(connection, serviceName); });
}

std::vector<std::string> Session::userNames() {
  return nameList(*fCore, "ListUsers", "UsersAsString", {ResultCode::NoKnownUsers});
}

std::vector<UserInfo> Session::users() {
  std::vector<UserInfo> out;
  ConnectionID connection = fCore->record("ListUsersInfo");
  runCall(fCore->client(), "ListUsersInfo",
          [&](detail::Call& call) {
            call.arg("connectionID", connection).outWith("UsersAsString", [&](const DOM_Element& e) {
              out = detail::readUserInfoList(e);
            });
          },
          {ResultCode::NoKnownUsers});
  return out;
}

std::vector<std::string> Session::connectedUserNames() {
  return nameList(*fCore, "ListConnectedUsers", "ConUsersAsString",
                  {ResultCode::NoConnectedUsers, ResultCode::NoKnownUsers});
}

UserInfo Session::userInfo(const std::string& name) {
  ConnectionID connection = fCore->record("GetUserInfo");
  JexString user = local(name);
  ::UserInfo info;
  runOn(fCore->client(), "GetUserInfo",
        [&](BrokerProxy& p) -> const JexResult& { return p.GetUserInfo(connection, user, &info); });
  return detail::valueOf(info);
}

UserInfo Session::addUser(const std::string& name, const std::string& password) {
  ConnectionID connection = fCore->record("AddUser");
  JexString user = local(name);
  Password secret(local(password));
  ::UserInfo info;
  runOn(fCore->client(), "AddUser",
        [&](BrokerProxy& p) -> const JexResult& { return p.AddUser(connection, user, secret, info); });
  return detail::valueOf(info);
}

void Session::setUserInfo(const UserInfo& user) {
  ConnectionID connection = fCore->record("SetUserInfo");
  JexString name = local(user.name);
  ::UserInfo info = detail::recordOf(user);
  runOn(fCore->client(), "SetUserInfo",
        [&](BrokerProxy& p) -> const JexResult& { return p.SetUserInfo(connection, name, info); });
}

void Session::deleteUser(const std::string& name) {
  ConnectionID connection = fCore->record("DeleteUser");
  JexString user = local(name);
  runOn(fCore->client(), "DeleteUser",
        [&](BrokerProxy& p) -> const JexResult& { return p.DeleteUser(connection, user); });
}

void Session::changePassword(const std::string& user, const std::string& password) {
  ConnectionID connection = fCore->record("ChangePassword");
  JexString name = local(user);
  Password secret(local(password));
  runOn(fCore->client(), "ChangePassword",
        [&](BrokerProxy& p) -> const JexResult& { return p.ChangePassword(connection, name, secret); });
}

std::vector<std::string> Session::providerNames(const std::string& service) {
  return nameList(*fCore, "ListProviders", "ProvidersAsString", {ResultCode::NoKnownProviders}, &service);
}

std::vector<std::string> Session::connectedProviderNames(const std::string& service) {
  return nameList(*fCore, "ListConnectedProviders", "ProvidersAsString",
                  {ResultCode::NoConnectedProviders, ResultCode::NoKnownProviders}, &service);
}

ProviderInfo Session::providerInfo(const std::string& service, const std::string& provider) {
  ConnectionID connection = fCore->record("GetProviderInfo");
  JexString serviceName = raw(service), providerName = raw(provider);  // both converted by the query
  ::ProviderInfo info;
  runOn(fCore->client(), "GetProviderInfo", [&](BrokerProxy& p) -> const JexResult& {
    return p.GetProviderInfo(connection, serviceName, providerName, &info);
  });
  return detail::valueOf(info);
}

void Session::addProvider(const ProviderInfo& provider) {
  ConnectionID connection = fCore->record("AddProvider");
  JexString service = local(provider.service), name = local(provider.provider), machine = local(provider.machine),
            application = local(provider.application);
  ::ProviderInfo info = detail::recordOf(provider);
  runOn(fCore->client(), "AddProvider", [&](BrokerProxy& p) -> const JexResult& {
    return p.AddProvider(connection, service, name, machine, application, info);
  });
}

void Session::setProviderInfo(const ProviderInfo& provider) {
  ConnectionID connection = fCore->record("SetProviderInfo");
  JexString service = local(provider.service), name = local(provider.provider);
  ::ProviderInfo info = detail::recordOf(provider);
  runOn(fCore->client(), "SetProviderInfo",
        [&](BrokerProxy& p) -> const JexResult& { return p.SetProviderInfo(connection, service, name, info); });
}

void Session::deleteProvider(const std::string& service, const std::string& provider) {
  ConnectionID connection = fCore->record("DeleteProvider");
  JexString serviceName = local(service), providerName = local(provider);
  runOn(fCore->client(), "DeleteProvider",
        [&](BrokerProxy& p) -> const JexResult& { return p.DeleteProvider(connection, serviceName, providerName); });
}

void Session::bindProvider(const std::string& service, const std::string& provider, const std::string& user) {
  // The broker command BIND_PROVIDER: a message to the broker whose body
  // holds the three names as tagged entries.
  SimpleXML body;
  body.addValue("service", local(service));
  body.addValue("provider", local(provider));
  body.addValue("user", local(user));
  ConnectionID connection = fCore->record("SubmitMessage");
  ::Recipient broker;
  broker.setType(::Recipient::BROKER);
  MessageInfo info;
  info.setTo(broker);
  info.setType(::MessageType(JexString("BIND_PROVIDER")));
  info.setBody(JexString(body.getXML()));
  runOn(fCore->client(), "SubmitMessage",
        [&](BrokerProxy& p) -> const JexResult& { return p.SubmitMessage(connection, broker, info); });
}

std::vector<JobId> Session::requests() { return jobIdsOf(idList(*fCore, "ListRequests", "result", "JobID", kNoJobs)); }

std::optional<AcceptedJob> Session::acceptRequest() {
  ConnectionID connection = fCore->record("AcceptRequests");
  JobID unused;
  ::JobInfo info;
  JexOutVector<Parameter> owner;
  JobParameterList list(owner.get());
  if (!runOn(fCore->client(), "AcceptRequests",
             [&](BrokerProxy& p) -> const JexResult& { return p.AcceptRequests(connection, unused, &info, &list); },
             {ResultCode::NoJobs, ResultCode::JobNotAvailable}))
    return std::nullopt;
  return AcceptedJob{detail::valueOf(info), detail::valuesOf(list)};
}

void Session::reportProgress(const JobInfo& job, double percentDone, const std::string& detail) {
  ConnectionID connection = fCore->record("SetJobInfo");
  JobID id(local(job.id.str()));
  JobInfo value = job;
  value.status.percentDone = percentDone;
  value.status.detail = detail;
  ::JobInfo record = detail::recordOf(value);
  // SetJobInfo converts these texts itself.
  record.setName(raw(value.name));
  record.setPreferredProvider(raw(value.preferredProvider));
  record.setService(raw(value.service));
  record.setUser(raw(value.user));
  NotifyInfo notify = record.getNotify();
  notify.setAddress(raw(value.notify.address));
  record.setNotify(notify);
  runOn(fCore->client(), "SetJobInfo",
        [&](BrokerProxy& p) -> const JexResult& { return p.SetJobInfo(connection, id, record); });
}

namespace {

void finishJob(SessionCore& s, const JobInfo& job, const Outputs& outputs, const JobError* error) {
  ConnectionID connection = s.record("SubmitResults");
  JobID id(local(job.id.str()));
  JobInfo value = job;
  if (error != nullptr) {
    value.error = *error;
  } else {
    value.status.percentDone = 100;
    value.state = JobState::Done;
  }
  ::JobInfo record = detail::recordOf(value);
  ParameterRecords records(outputs);
  JobParameterList list(&records.pointers);
  list.setJobID(id);
  runOn(s.client(), "SubmitResults",
        [&](BrokerProxy& p) -> const JexResult& { return p.SubmitResults(connection, id, record, list); });
}

}  // namespace

void Session::submitResults(const JobInfo& job, const Outputs& outputs) { finishJob(*fCore, job, outputs, nullptr); }

void Session::failJob(const JobInfo& job, const std::string& description) {
  const JobError error{description, ::JobError::ERROR_SEVERITY_FATAL};
  finishJob(*fCore, job, Outputs{}, &error);
}

// ---- Client

Client::Client(std::string url, ClientOptions options)
    : fCore(std::make_shared<ClientCore>(std::move(url), std::move(options))) {}
Client::Client(const Client& other) = default;
Client& Client::operator=(const Client& other) = default;
Client::Client(Client&& other) noexcept = default;
Client& Client::operator=(Client&& other) noexcept = default;
Client::~Client() = default;

const std::string& Client::url() const { return fCore->url(); }
const ClientOptions& Client::options() const { return fCore->options(); }

namespace {

// The machine a login claims: the options' or this machine's host name.
std::string machineName(const ClientOptions& options) {
  if (!options.machine.empty()) return options.machine;
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) != 0) return std::string();
  return host;
}

ConnectionId connect(ClientCore& core, ::ConnectionInfo& info) {
  ConnectionID id;
  runOn(core, "Connect", [&](BrokerProxy& p) -> const JexResult& { return p.Connect(&id, info); });
  return ConnectionId(utf8(id.getID()));
}

}  // namespace

Session Client::login(const std::string& user, const std::string& password, const std::string& application) const {
  // Connect converts the user name, the application, the machine and the
  // password itself.
  ::ConnectionInfo info;
  info.setType(::ConnectionInfo::USER);
  info.setUserName(raw(user));
  info.setPassword(Password(raw(password)));
  info.setApplication(raw(application));
  info.setMachine(raw(machineName(fCore->options())));
  ConnectionId id = connect(*fCore, info);
  return Session(std::make_unique<SessionCore>(fCore, std::move(id), user));
}

Provider Client::provider(const std::string& service, const std::string& provider, const std::string& user,
                          const std::string& password, const std::string& application) const {
  ::ConnectionInfo info;
  info.setType(::ConnectionInfo::PROVIDER);
  info.setUserName(raw(user));
  info.setPassword(Password(raw(password)));
  info.setApplication(raw(application));
  info.setMachine(raw(machineName(fCore->options())));
  info.setService(local(service));
  info.setProvider(local(provider));
  ConnectionId id = connect(*fCore, info);
  return Provider(Session(std::make_unique<SessionCore>(fCore, std::move(id), user)), service, provider);
}

}  // namespace jex
