// The conversions between plain values and records.
#include "jex/client/internal/Convert.h"

#include <climits>
#include <memory>

#include "jex/records/JexOutVector.h"

namespace jex::detail {
namespace {

std::int64_t daysFromCivil(std::int64_t y, std::int64_t m, std::int64_t d) {
  y -= m <= 2 ? 1 : 0;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

}  // namespace

std::int64_t epochMsOf(int year, int month, int day, int hour, int minute, int second, int ms, int zoneHours,
                       int zoneMinutes) {
  const std::int64_t seconds = daysFromCivil(year, month, day) * 86400 + std::int64_t(hour) * 3600 +
                               std::int64_t(minute) * 60 + second - (std::int64_t(zoneHours) * 3600 + zoneMinutes * 60);
  return seconds * 1000 + ms;
}

Time timeOf(const JexDate& date) {
  if (date.isNull()) return std::nullopt;
  const std::int64_t ms =
      epochMsOf(date.getYear(), date.getMonth(), date.getDay(), date.getHour(), date.getMinute(), date.getSecond(),
                date.getMilliSeconds(), date.getTimeZoneHours(), date.getTimeZoneMinutes());
  if (ms == 0) return std::nullopt;
  return std::chrono::system_clock::time_point(std::chrono::milliseconds(ms));
}

JexDate dateOf(const Time& time) {
  JexDate date(1, 1, 1970, 0, 0, 0);
  date.setMilliSeconds(0);
  date.setTimeZone(0, 0);
  if (!time) return date;
  std::int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(time->time_since_epoch()).count();
  std::int64_t days = ms / 86400000, rest = ms % 86400000;
  if (rest < 0) {
    rest += 86400000;
    --days;
  }
  const std::int64_t z = days + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  const int y = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
  date.setYear(y);
  date.setMonth(m);
  date.setDay(d);
  date.setHour(static_cast<int>(rest / 3600000));
  date.setMinute(static_cast<int>(rest / 60000 % 60));
  date.setSecond(static_cast<int>(rest / 1000 % 60));
  date.setMilliSeconds(static_cast<int>(rest % 1000));
  return date;
}

JobState stateOf(int number) { return static_cast<JobState>(number); }

ValueKind kindOf(const std::string& p) {
  if (p == "BYTE") return ValueKind::Byte;
  if (p == "CHAR") return ValueKind::Char;
  if (p == "INT") return ValueKind::Int;
  if (p == "LONG") return ValueKind::Long;
  if (p == "DOUBLE") return ValueKind::Double;
  return ValueKind::String;
}

Notify valueOf(const NotifyInfo& r) {
  Notify n;
  n.kind = static_cast<Notify::Kind>(r.getType());
  n.address = utf8(r.getAddress());
  n.port = r.getPort();
  n.onErrors = r.notifyOnErrors();
  n.onCompletion = r.notifyOnCompletion();
  return n;
}

NotifyInfo recordOf(const Notify& n) {
  NotifyInfo r;
  r.setType(static_cast<int>(n.kind));
  r.setAddress(local(n.address));
  r.setPort(n.port);
  r.setNotifyOnErrors(n.onErrors);
  r.setNotifyOnCompletion(n.onCompletion);
  return r;
}

JobInfo valueOf(const ::JobInfo& r) {
  JobInfo j;
  j.id = JobId(utf8(r.getID().getID()));
  j.batchId = JobId(utf8(r.getBatchID().getID()));
  j.service = utf8(r.getService());
  j.priority = r.getPriority();
  j.state = stateOf(r.getState());
  j.provider = utf8(r.getProvider());
  j.preferredProvider = utf8(r.getPreferredProvider());
  j.consumer = utf8(r.getConsumer());
  j.user = utf8(r.getUser());
  j.name = utf8(r.getName());
  j.ignoreResults = r.getIgnoreResults();
  j.startTime = timeOf(r.getStartTime());
  j.submitTime = timeOf(r.getSubmitTime());
  j.stateTime = timeOf(r.getStateTime());
  j.completeTime = timeOf(r.getCompleteTime());
  const ::JobStatus& s = r.getJobStatus();
  j.status.percentDone = s.getPercentDone();
  j.status.millisecondsLeft = s.getMillisecondsLeft();
  j.status.itemsDone = s.getItemsDone();
  j.status.totalItems = s.getTotalItems();
  j.status.name = utf8(s.getStatusName());
  j.status.detail = utf8(s.getStatusDetail());
  j.error.description = utf8(r.getJobError().getDescription());
  j.error.severity = r.getJobError().getSeverity();
  j.notify = valueOf(r.getNotify());
  return j;
}

::JobInfo recordOf(const JobInfo& j) {
  ::JobInfo r;
  r.setID(JobID(local(j.id.str())));
  r.setBatchID(JobID(local(j.batchId.str())));
  r.setService(local(j.service));
  r.setPriority(j.priority);
  r.setState(static_cast<int>(j.state));
  r.setProvider(local(j.provider));
  r.setPreferredProvider(local(j.preferredProvider));
  r.setConsumer(local(j.consumer));
  r.setUser(local(j.user));
  r.setName(local(j.name));
  r.setIgnoreResults(j.ignoreResults);
  r.setStartTime(dateOf(j.startTime));
  r.setSubmitTime(dateOf(j.submitTime));
  r.setStateTime(dateOf(j.stateTime));
  r.setCompleteTime(dateOf(j.completeTime));
  ::JobStatus s(j.status.totalItems, local(j.status.name), local(j.status.detail));
  s.setPercentDone(j.status.percentDone);
  s.setMillisecondsLeft(static_cast<long>(j.status.millisecondsLeft));
  s.setItemsDone(j.status.itemsDone);
  r.setJobStatus(s);
  r.setJobError(::JobError(local(j.error.description), j.error.severity));
  r.setNotify(recordOf(j.notify));
  return r;
}

Value valueOf(const Parameter& p) {
  const std::string primitive = utf8(p.getType().getPrimitiveType());
  return Value(utf8(p.getName()), utf8(p.getType().getType()), kindOf(primitive), utf8(p.getValue()));
}

Parameter recordOf(const Value& v) {
  ParameterType type;
  type.setType(local(v.type()));
  type.setPrimitiveType(JexString(valueKindName(v.kind())));
  Parameter p;
  p.setName(local(v.name()));
  p.setValue(local(v.text()));
  p.setType(type);
  return p;
}

ParameterTemplate templateOf(const Parameter& p) {
  ParameterTemplate t;
  t.value = valueOf(p);
  t.uiName = utf8(p.getUIName());
  t.uiDescription = utf8(p.getUIDescription());
  t.required = p.getRequired();
  t.canBeArray = p.getCanBeArray();
  return t;
}

Parameter recordOf(const ParameterTemplate& t) {
  Parameter p = recordOf(t.value);
  p.setUIName(local(t.uiName));
  p.setUIDescription(local(t.uiDescription));
  p.setRequired(t.required);
  p.setCanBeArray(t.canBeArray);
  return p;
}

ValueList valuesOf(const ParameterList& list) {
  ValueList values;
  for (int i = 0; i < list.size(); ++i) {
    const BaseConstruct* entry = list.getVector()[static_cast<std::size_t>(i)];
    if (entry != nullptr) values.add(valueOf(*static_cast<const Parameter*>(entry)));
  }
  return values;
}

std::vector<ParameterTemplate> templatesOf(const ParameterList& list) {
  std::vector<ParameterTemplate> out;
  for (const BaseConstruct* entry : list.getVector())
    if (entry != nullptr) out.push_back(templateOf(*static_cast<const Parameter*>(entry)));
  return out;
}

UserInfo valueOf(const ::UserInfo& r) {
  UserInfo u;
  u.name = utf8(r.getUserName());
  u.admin = r.isAdmin();
  u.realName = utf8(r.getRealName());
  u.email = utf8(r.getEMailAddress());
  u.phone = utf8(r.getPhone());
  return u;
}

::UserInfo recordOf(const UserInfo& u) {
  ::UserInfo r;
  r.setUserName(local(u.name));
  r.setIsAdmin(u.admin);
  r.setRealName(local(u.realName));
  r.setEMailAddress(local(u.email));
  r.setPhone(local(u.phone));
  return r;
}

ConnectionInfo valueOf(const ::ConnectionInfo& r) {
  ConnectionInfo c;
  c.id = ConnectionId(utf8(r.getID().getID()));
  c.kind = r.getType() == ::ConnectionInfo::USER ? ConnectionKind::User : ConnectionKind::Provider;
  c.user = utf8(r.getUserName());
  c.service = utf8(r.getService());
  c.provider = utf8(r.getProvider());
  c.application = utf8(r.getApplication());
  c.machine = utf8(r.getMachine());
  c.ip = utf8(r.getIP());
  c.port = r.getPort();
  c.lastHeartbeat = timeOf(r.getLastHeartbeat());
  return c;
}

ProviderInfo valueOf(const ::ProviderInfo& r) {
  ProviderInfo p;
  p.provider = utf8(r.getProviderName());
  p.service = utf8(r.getServiceName());
  p.machine = utf8(r.getMachineName());
  p.application = utf8(r.getApplicationName());
  p.machineIp = utf8(r.getMachineIP());
  p.privateInfo = utf8(r.getPrivateInfo());
  p.connected = r.getConnected();
  return p;
}

::ProviderInfo recordOf(const ProviderInfo& p) {
  ::ProviderInfo r;
  r.setProviderName(local(p.provider));
  r.setServiceName(local(p.service));
  r.setMachineName(local(p.machine));
  r.setApplicationName(local(p.application));
  r.setMachineIP(local(p.machineIp));
  r.setPrivateInfo(local(p.privateInfo));
  r.setConnected(p.connected);
  return r;
}

Recipient valueOf(const ::Recipient& r) {
  return Recipient{static_cast<Recipient::Kind>(r.getType()), utf8(r.getName()), utf8(r.getService())};
}

::Recipient recordOf(const Recipient& v) {
  ::Recipient r;
  r.setType(static_cast<int>(v.kind));
  r.setName(local(v.name));
  r.setService(local(v.service));
  return r;
}

Message valueOf(const MessageInfo& r) {
  Message m;
  m.id = MessageId(utf8(r.getID().getID()));
  m.from = valueOf(r.getFrom());
  m.to = valueOf(r.getTo());
  m.body = utf8(r.getBody());
  m.type = utf8(r.getType().getType());
  return m;
}

ServiceInfo valueOf(const ::ServiceInfo& r) {
  ServiceInfo s;
  s.name = utf8(r.getName());
  s.uiName = utf8(r.getUIName());
  s.uiDescription = utf8(r.getUIDescription());
  s.version = utf8(r.getVersion());
  s.manufacturer = utf8(r.getManufacturer());
  s.guiUrl = utf8(r.getGUIURL());
  s.superclass = utf8(r.getSuperClass());
  s.superclassVersion = utf8(r.getSuperclassVersion());
  for (const BaseConstruct* entry : r.getRequiredParameterTypes().getVector())
    if (entry != nullptr) s.requiredTypes.push_back(utf8(static_cast<const ParameterType*>(entry)->getType()));
  return s;
}

std::vector<std::string> splitNames(const std::string& joined) {
  std::vector<std::string> names;
  if (joined.empty()) return names;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = joined.find('\\', start);
    names.push_back(joined.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) break;
    start = at + 1;
  }
  return names;
}

ResultCode codeOf(const JexResult& result) {
  const auto code = resultCodeFromName(static_cast<const char*>(result.getJexResult()));
  return code ? *code : ResultCode::Unknown;
}

CallFailure failureOf(const JexCallFailure& f) {
  CallFailure c;
  c.phase = static_cast<CallFailure::Phase>(f.phase);
  c.sysError = f.sysError;
  c.httpStatus = f.httpStatus;
  c.faultCode = f.faultCode;
  c.faultString = f.faultString;
  c.detail = f.detail;
  c.elapsedMs = f.elapsedMs;
  return c;
}

TraceEvent traceOf(const JexTraceEvent& e) {
  TraceEvent t;
  t.operation = e.operation;
  t.request = e.request;
  t.reply = e.reply;
  if (e.result != nullptr) t.result = codeOf(*e.result);
  t.failure = failureOf(e.failure);
  return t;
}

}  // namespace jex::detail
