/*
 * Converts between the members of wire records and the plain structs of Records.h, in both
 * directions. A reader pulls named members out of a Rec and returns a struct by value, handing
 * nested records to other readers; a writer makes the matching calls on an Emitter, and the order
 * of those calls is the order of the members in the reply. The two directions are not exact
 * mirrors: job times, the last heartbeat, list versions and a profile's provider counts are
 * written but not read, while a connection's password is read but not written. Nothing is kept
 * between calls, and values are passed on without range checks, which leaves those to the callers.
 */
#include "RecordIO.h"

namespace jexbroker {

namespace {

const char kParamVector[] = "vectorOfcom.zarq.jex.utils.Parameter";

// Reads one parameter. The outer iType is a record that itself holds a text called iType next to
// iPrimitiveType, and it has to be read before iValue because the primitive decides how the value
// is decoded. With STRING, a sent "YWJj" is stored as the bytes "abc"; with any other primitive
// the same text is kept as it stands.
Param readParam(const Rec& r) {
  Param p;
  p.name = r.text("iName");
  Rec type = r.inPlace("iType");
  p.typeId = type.text("iType");
  p.primType = type.text("iPrimitiveType");
  // A value travels in Base64 exactly when its own type's primitive is STRING.
  p.value = p.primType == "STRING" ? r.bytes("iValue") : r.text("iValue");
  // The constraint entries' element names are not fixed: take each text.
  for (const Rec& c : r.inPlace("iConstraints").list("iList", "vectorOfcom.zarq.jex.utils.JexString"))
    p.constraints.push_back(textOf(c.element()));
  p.uiName = r.text("iUIName");
  p.uiDescription = r.text("iUIDescription");
  p.required = r.boolean("iRequired");
  p.canBeArray = r.boolean("iCanBeArray");
  return p;
}

// Takes the record that contains iList, not the list itself, so it serves job lists, service lists
// and profiles alike. Order and duplicate names are kept as sent.
Params readParams(const Rec& listHolder) {
  Params out;
  for (const Rec& e : listHolder.list("iList", kParamVector)) out.push_back(readParam(e));
  return out;
}

void writeParam(Emitter& e, const Param& p) {
  e.text("iName", p.name);
  // Must stay the same test as in readParam. If the two differed, a value would be decoded on the
  // way in and sent back as plain text, or the reverse.
  if (p.primType == "STRING")
    e.base64("iValue", p.value);
  else
    e.text("iValue", p.value);
  e.record("iType", "ParameterType", [&](Emitter& t) {
    t.text("iType", p.typeId);
    t.text("iPrimitiveType", p.primType);
  });
  // The constraint list is built as text and emitted raw, so each constraint has to be escaped
  // here. The wrapper elements are written even when there are no constraints, and the order
  // matters because the constraint type comes first and its values follow.
  std::string c = "<iConstraints><iList><vectorOfcom.zarq.jex.utils.JexString>";
  for (const auto& s : p.constraints) {
    c += "<string>";
    appendEscaped(c, s);
    c += "</string>";
  }
  c += "</vectorOfcom.zarq.jex.utils.JexString></iList></iConstraints>";
  e.raw(c);
  e.text("iUIName", p.uiName);
  e.text("iUIDescription", p.uiDescription);
  e.simpleBool("iRequired", p.required);
  e.simpleBool("iCanBeArray", p.canBeArray);
}

// The opening and closing raw texts must match, as they bypass the emitter's named-member calls.
// An empty list yields the wrappers with nothing between them.
void writeParamVector(Emitter& e, const Params& params) {
  e.raw("<iList><vectorOfcom.zarq.jex.utils.Parameter>");
  for (const Param& p : params)
    e.record("com.zarq.jex.utils.Parameter", "Parameter", [&](Emitter& x) { writeParam(x, p); });
  e.raw("</vectorOfcom.zarq.jex.utils.Parameter></iList>");
}

}  // namespace

// ------------------------------------------------------------------ readers

Notify readNotify(const Rec& n) {
  // Members missing from this struct's reader would keep the defaults of Notify: no address, type
  // 0 and both flags off.
  Notify out;
  out.address = n.text("iAddress");
  out.port = n.integer("iPort");
  out.type = n.integer("iType");
  out.onErrors = n.boolean("iNotifyErrors");
  out.onComplete = n.boolean("iNotifyComplete");
  return out;
}

// Gathers the job from its own members and five nested records. The state, provider and user are
// taken as the client sent them, so a caller must decide which of them to believe. startMs,
// submitMs, stateMs and completeMs keep their default of 0.
JobInfo readJobInfo(const Rec& r) {
  JobInfo j;
  j.id = r.record("iID", kJobIDClass).text("iID");
  j.batchId = r.record("iBatchID", kJobIDClass).text("iID");
  j.service = r.text("iService");
  j.priority = r.integer("iPriority");
  j.state = r.integer("iState");
  j.provider = r.text("iProvider");
  j.preferred = r.text("iPreferredProvider");
  j.consumer = r.text("iConsumer");
  j.user = r.text("iUser");
  // The job name travels in Base64 and is held decoded; writeJobInfo encodes it again, so the
  // bytes come back unchanged.
  j.name = r.bytes("iName");
  j.ignoreResults = r.boolean("iIgnoreResults");
  // The four times are set by the broker; what the client sends is ignored.
  Rec st = r.record("iStatus", kJobStatusClass);
  j.status.percent = st.real("iPercentDone");
  j.status.msLeft = st.integer("iMillisecondsLeft");
  j.status.itemsDone = st.integer("iItemsDone");
  j.status.totalItems = st.integer("iTotalItems");
  j.status.name = st.text("iStatusName");
  j.status.detail = st.text("iStatusDetail");
  Rec err = r.record("iErr", kJobErrorClass);
  j.err.description = err.text("iDescription");
  j.err.severity = err.integer("iSeverity");
  j.notify = readNotify(r.record("iNotify", kNotifyInfoClass));
  return j;
}

// lastSeenMs is not read and stays 0. The password and its encrypted flag are taken together,
// since passwordAcceptable needs both to judge them.
ConnInfo readConnInfo(const Rec& r) {
  ConnInfo c;
  c.id = r.record("iID", kConnectionIDClass).text("iID");
  c.type = r.integer("iType");
  c.user = r.text("iUserName");
  Rec pw = r.record("iPassword", kPasswordClass);
  c.password = pw.text("iPassword");
  c.encrypted = pw.boolean("isEncrypted");
  c.service = r.text("iService");
  c.provider = r.text("iProvider");
  c.application = r.text("iApplication");
  c.machine = r.text("iMachine");
  c.ip = r.text("iIP");
  c.port = r.integer("iPort");
  return c;
}

UserInfo readUserInfo(const Rec& r) {
  UserInfo u;
  u.name = r.text("iUserName");
  r.record("iPassword", kPasswordClass);  // read for the form checks, then ignored
  u.admin = r.boolean("iIsAdmin");
  u.realName = r.text("iRealName");
  u.email = r.text("iEMailAddress");
  u.phone = r.text("iPhone");
  return u;
}

ProviderInfo readProviderInfo(const Rec& r) {
  ProviderInfo p;
  p.provider = r.text("iProviderName");
  p.service = r.text("iServiceName");
  p.machine = r.text("iMachineName");
  p.application = r.text("iApplicationName");
  p.machineIp = r.text("iMachineIP");
  p.privateInfo = r.bytes("iPrivateInfo");
  p.connected = r.boolean("iConnected");
  return p;
}

Party readParty(const Rec& r) {
  Party p;
  p.name = r.text("iRecipientName");
  p.service = r.text("iServiceName");
  // Stored as a plain integer, so a number outside PartyKind reaches the caller.
  p.kind = r.integer("iType");
  return p;
}

MessageInfo readMessageInfo(const Rec& r) {
  MessageInfo m;
  m.id = r.record("iID", kMessageIDClass).text("iID");
  m.from = readParty(r.record("iFrom", kRecipientClass));
  m.to = readParty(r.record("iTo", kRecipientClass));
  m.body = r.bytes("iBody");
  // Here iType is a record with a text inside, whereas the iType of a Party is an integer.
  m.type = r.record("iType", kMessageTypeClass).text("iType");
  return m;
}

JobParamList readJobParamList(const Rec& r) {
  JobParamList l;
  l.params = readParams(r);
  // The job id sits beside iList in the same record, which is why readParams is given r itself.
  l.jobId = r.inPlace("iJobID").text("iID");
  return l;
}

// The version is not read and stays 0, although writeServiceParamList sends one.
ServiceParamList readServiceParamList(const Rec& r) {
  ServiceParamList l;
  l.params = readParams(r);
  l.direction = r.integer("iDirection");
  l.serviceName = r.text("iServiceName");
  return l;
}

ServiceInfo readServiceInfo(const Rec& r) {
  ServiceInfo s;
  s.name = r.text("iName");
  s.uiName = r.text("iUIName");
  s.uiDescription = r.text("iUIDescription");
  s.version = r.text("iVersion");
  s.manufacturer = r.text("iManufacturer");
  s.guiUrl = r.text("iGUIURL");
  s.superclass = r.text("iSuperclass");
  s.superclassVersion = r.text("iSuperclassVersion");
  // The braces fill ParamType by position, type id first and primitive second. Both are strings,
  // so a swap would still compile.
  for (const Rec& t : r.list("iRequiredParameterTypes", "vectorOfcom.zarq.jex.utils.ParameterType"))
    s.requiredTypes.push_back({t.text("iType"), t.text("iPrimitiveType")});
  return s;
}

Profile readProfile(const Rec& r) {
  Profile p;
  p.name = r.bytes("iName");
  p.service = r.text("iServiceName");
  // A profile's parameters lie one level deeper, inside iParams, unlike those of the job and
  // service lists. The version, compatibility counts and provider names are not taken from the
  // request.
  p.params = readParams(r.inPlace("iParams"));
  return p;
}

std::vector<JobStuff> readJobStuffList(const Rec& r) {
  std::vector<JobStuff> out;
  for (const Rec& e : r.list("iList", "vectorOfcom.zarq.jex.utils.JobStuff")) {
    JobStuff s;
    s.info = readJobInfo(e.inPlace("iInfo"));
    s.params = readJobParamList(e.inPlace("iParams"));
    // Service and priority also occur inside info. Both copies are kept and may differ, so the
    // caller has to choose which one counts.
    s.service = e.text("iServiceName");
    s.priority = e.integer("iPriority");
    out.push_back(std::move(s));
  }
  return out;
}

// ------------------------------------------------------------------ writers

void writeId(Emitter& e, const std::string& id) { e.text("iID", id); }

// The nested writers capture j by reference, so the job must outlive any use the emitter makes of
// them. A time of 0, meaning not reached yet, is still passed to date() so that the member keeps
// its place.
void writeJobInfo(Emitter& e, const JobInfo& j) {
  e.record("iID", "JobID", [&](Emitter& x) { writeId(x, j.id); });
  e.record("iBatchID", "JobID", [&](Emitter& x) { writeId(x, j.batchId); });
  e.text("iService", j.service);
  e.simpleInt("iPriority", j.priority);
  e.simpleInt("iState", j.state);
  e.text("iProvider", j.provider);
  e.text("iPreferredProvider", j.preferred);
  e.text("iConsumer", j.consumer);
  e.text("iUser", j.user);
  e.base64("iName", j.name);
  e.simpleBool("iIgnoreResults", j.ignoreResults);
  e.date("iStartTime", j.startMs);
  e.date("iSubmitTime", j.submitMs);
  e.date("iStateTime", j.stateMs);
  e.date("iCompleteTime", j.completeMs);
  e.record("iStatus", "JobStatus", [&](Emitter& x) {
    x.real("iPercentDone", j.status.percent);
    // The counters here use plainInt while iPort and iType in iNotify use simpleInt. The form is
    // chosen per member, so keep it when moving or copying a line.
    x.plainInt("iMillisecondsLeft", j.status.msLeft);
    x.plainInt("iItemsDone", j.status.itemsDone);
    x.plainInt("iTotalItems", j.status.totalItems);
    x.text("iStatusName", j.status.name);
    x.text("iStatusDetail", j.status.detail);
  });
  e.record("iErr", "JobError", [&](Emitter& x) {
    x.text("iDescription", j.err.description);
    x.plainInt("iSeverity", j.err.severity);
  });
  e.record("iNotify", "NotifyInfo", [&](Emitter& x) {
    x.text("iAddress", j.notify.address);
    x.simpleInt("iPort", j.notify.port);
    x.simpleInt("iType", j.notify.type);
    x.simpleBool("iNotifyErrors", j.notify.onErrors);
    x.simpleBool("iNotifyComplete", j.notify.onComplete);
  });
}

void writeConnInfo(Emitter& e, const ConnInfo& c) {
  e.record("iID", "ConnectionID", [&](Emitter& x) { writeId(x, c.id); });
  e.date("iLastHeartbeat", c.lastSeenMs);
  e.simpleInt("iType", c.type);
  e.text("iUserName", c.user);
  e.null("iPassword");  // no password or hash ever leaves the broker
  e.text("iService", c.service);
  e.text("iProvider", c.provider);
  e.text("iApplication", c.application);
  e.text("iMachine", c.machine);
  e.text("iIP", c.ip);
  e.simpleInt("iPort", c.port);
}

void writeUserInfo(Emitter& e, const UserInfo& u) {
  e.text("iUserName", u.name);
  // The member is sent as null instead of being left out; UserInfo has no password field to fill
  // it from.
  e.null("iPassword");
  e.simpleBool("iIsAdmin", u.admin);
  e.text("iRealName", u.realName);
  e.text("iEMailAddress", u.email);
  e.text("iPhone", u.phone);
}

void writeProviderInfo(Emitter& e, const ProviderInfo& p) {
  e.text("iProviderName", p.provider);
  e.text("iServiceName", p.service);
  e.text("iMachineName", p.machine);
  e.text("iApplicationName", p.application);
  e.text("iMachineIP", p.machineIp);
  e.base64("iPrivateInfo", p.privateInfo);
  e.plainBool("iConnected", p.connected);
}

void writeMessageInfo(Emitter& e, const MessageInfo& m) {
  // Returns a writer that refers to the Party itself. It suits m.from and m.to, which live as long
  // as m, but a temporary Party would leave it dangling.
  auto party = [](const Party& p) {
    return [&p](Emitter& x) {
      x.text("iRecipientName", p.name);
      x.text("iServiceName", p.service);
      x.plainInt("iType", p.kind);
    };
  };
  e.record("iID", "MessageID", [&](Emitter& x) { writeId(x, m.id); });
  e.record("iFrom", "Recipient", party(m.from));
  e.record("iTo", "Recipient", party(m.to));
  e.base64("iBody", m.body);
  e.record("iType", "MessageType", [&](Emitter& x) { x.text("iType", m.type); });
}

// Takes the parameters and the job id separately, so a caller need not build a JobParamList. No
// version is written here, unlike in a service's list.
void writeJobParamList(Emitter& e, const Params& params, const std::string& jobId) {
  writeParamVector(e, params);
  e.record("iJobID", "JobID", [&](Emitter& x) { writeId(x, jobId); });
}

void writeServiceParamList(Emitter& e, const ServiceParamList& l) {
  writeParamVector(e, l.params);
  e.plainInt("iVersion", l.version);
  e.plainInt("iDirection", l.direction);
  e.text("iServiceName", l.serviceName);
}

void writeServiceInfo(Emitter& e, const ServiceInfo& s) {
  e.text("iName", s.name);
  e.text("iUIName", s.uiName);
  e.text("iUIDescription", s.uiDescription);
  e.text("iVersion", s.version);
  e.text("iManufacturer", s.manufacturer);
  e.text("iGUIURL", s.guiUrl);
  e.text("iSuperclass", s.superclass);
  e.text("iSuperclassVersion", s.superclassVersion);
  // As in writeParamVector, the wrapper is raw text around one record per entry, and remains when
  // no types are required.
  e.raw("<iRequiredParameterTypes><vectorOfcom.zarq.jex.utils.ParameterType>");
  for (const ParamType& t : s.requiredTypes)
    e.record("com.zarq.jex.utils.ParameterType", "ParameterType", [&](Emitter& x) {
      x.text("iType", t.typeId);
      x.text("iPrimitiveType", t.primType);
    });
  e.raw("</vectorOfcom.zarq.jex.utils.ParameterType></iRequiredParameterTypes>");
}

void writeProfile(Emitter& e, const Profile& p) {
  e.base64("iName", p.name);
  e.text("iServiceName", p.service);
  // The version belongs inside iParams, after the vector, because it describes the parameter list
  // and not the profile.
  e.record("iParams", "ParameterList", [&](Emitter& x) {
    writeParamVector(x, p.params);
    x.plainInt("iVersion", p.version);
  });
  e.simpleInt("iCompatibleProviders", p.compatible);
  e.simpleInt("iCompatibleConnectedProviders", p.compatibleConnected);
  e.text("iProviderNames", p.providerNames);
  e.text("iConnectedProviderNames", p.connectedProviderNames);
}

}  // namespace jexbroker
