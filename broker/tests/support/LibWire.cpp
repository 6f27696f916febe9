#include "LibWire.h"

#include <cstdio>

namespace jexbroker {

namespace {

const char kNs3[] = "urn:develop-com:javaclass:com.zarq.jex.utils";
const char kDeclaration[] = "<?xml version='1.0' encoding='UTF-8'?>";
const char kDate[] = "2024-05-01T12:00:00.000Z00:00";

void escape(std::string& out, const std::string& s) {
  for (char c : s) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
}

// A CDATA document member: the class element written in place, prefixed with
// the declaration, as one CDATA section.
template <class F>
void cdataDoc(XNode& parent, const std::string& name, const std::string& classElement, F fill) {
  Enc inner;
  XNode cls;
  cls.name = classElement;
  fill(inner, cls);
  std::string text = kDeclaration;
  cls.write(text);
  parent.add(name).addCData(text);
}

void writeParamList(Enc& e, XNode& holder, const std::vector<TParam>& params) {
  XNode& vec = holder.add("iList").add("vectorOfcom.zarq.jex.utils.Parameter");
  for (const TParam& p : params) writeParam(e, vec.add("com.zarq.jex.utils.Parameter"), p);
}

// A Password record member.
void writePassword(Enc& e, XNode& parent, const std::string& name, const std::string& pw, bool encrypted) {
  XNode& r = e.record(parent, name, "Password");
  e.text(r, "iPassword", pw);
  e.plainInt(r, "isEncrypted", encrypted ? 1 : 0);
}

}  // namespace

std::string b64(const std::string& bytes) {
  static const char* a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    unsigned v = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8 | (unsigned char)bytes[i + 2];
    out += a[v >> 18];
    out += a[(v >> 12) & 63];
    out += a[(v >> 6) & 63];
    out += a[v & 63];
  }
  if (i + 1 == bytes.size()) {
    unsigned v = (unsigned char)bytes[i] << 16;
    out += a[v >> 18];
    out += a[(v >> 12) & 63];
    out += "==";
  } else if (i + 2 == bytes.size()) {
    unsigned v = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8;
    out += a[v >> 18];
    out += a[(v >> 12) & 63];
    out += a[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

// -------------------------------------------------------------------- XNode

XNode& XNode::add(const std::string& childName) {
  kids.push_back(std::make_unique<XNode>());
  kids.back()->name = childName;
  return *kids.back();
}

void XNode::addText(const std::string& text) {
  kids.push_back(std::make_unique<XNode>());
  kids.back()->kind = Text;
  kids.back()->value = text;
}

void XNode::addCData(const std::string& text) {
  kids.push_back(std::make_unique<XNode>());
  kids.back()->kind = CData;
  kids.back()->value = text;
}

void XNode::write(std::string& out) const {
  if (kind == Text) {
    escape(out, value);
    return;
  }
  if (kind == CData) {
    out += "<![CDATA[" + value + "]]>";
    return;
  }
  out += "<" + name;
  for (const auto& [n, v] : attrs) {
    out += " " + n + "=\"";
    escape(out, v);
    out += "\"";
  }
  if (kids.empty()) {
    out += "/>";
    return;
  }
  out += ">";
  for (const auto& k : kids) k->write(out);
  out += "</" + name + ">";
}

// ---------------------------------------------------------------------- Enc

XNode& Enc::record(XNode& parent, const std::string& name, const std::string& cls) {
  XNode& m = parent.add(name);
  if (inVector()) return m;
  std::string sid = "sid" + std::to_string(++sid_);
  m.attr("s:href", "#" + sid);
  XNode& r = body_->add("ns3:" + cls);
  r.attr("xmlns:ns3", kNs3);
  r.attr("s:id", sid);
  return r;
}

void Enc::null(XNode& parent, const std::string& name) {
  if (inVector()) return;
  parent.add(name).attr("xsi:null", "1");
}

void Enc::text(XNode& parent, const std::string& name, const std::string& value) { parent.add(name).addText(value); }

void Enc::plainInt(XNode& parent, const std::string& name, long long v) { text(parent, name, std::to_string(v)); }

void Enc::real(XNode& parent, const std::string& name, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%f", v);
  text(parent, name, buf);
}

void Enc::simpleInt(XNode& parent, const std::string& name, long long v) {
  plainInt(record(parent, name, "SimpleInteger"), "iValue", v);
}

void Enc::simpleBool(XNode& parent, const std::string& name, bool v) {
  plainInt(record(parent, name, "SimpleBoolean"), "iValue", v ? 1 : 0);
}

// ------------------------------------------------------------------ records

void writeParam(Enc& e, XNode& r, const TParam& p) {
  e.text(r, "iName", p.name);
  e.text(r, "iValue", p.prim == "STRING" ? b64(p.value) : p.value);
  XNode& t = e.record(r, "iType", "ParameterType");
  e.text(t, "iType", p.type);
  e.text(t, "iPrimitiveType", p.prim);
  XNode& vec = r.add("iConstraints").add("iList").add("vectorOfcom.zarq.jex.utils.JexString");
  for (const auto& c : p.constraints) e.text(vec, "string", c);
  e.text(r, "iUIName", p.uiName);
  e.text(r, "iUIDescription", p.uiDescription);
  e.simpleBool(r, "iRequired", p.required);
  e.simpleBool(r, "iCanBeArray", p.canBeArray);
}

static void writeNotify(Enc& e, XNode& n, const TNotify& x) {
  e.text(n, "iAddress", x.address);
  e.simpleInt(n, "iPort", x.port);
  e.simpleInt(n, "iType", x.type);
  e.simpleBool(n, "iNotifyErrors", x.onErrors);
  e.simpleBool(n, "iNotifyComplete", x.onComplete);
}

void writeJob(Enc& e, XNode& r, const TJob& j) {
  e.text(e.record(r, "iID", "JobID"), "iID", j.id);
  e.text(e.record(r, "iBatchID", "JobID"), "iID", j.batchId);
  e.text(r, "iService", j.service);
  e.simpleInt(r, "iPriority", j.priority);
  e.simpleInt(r, "iState", j.state);
  e.text(r, "iProvider", j.provider);
  e.text(r, "iPreferredProvider", j.preferred);
  e.text(r, "iConsumer", j.consumer);
  e.text(r, "iUser", j.user);
  e.text(r, "iName", b64(j.name));
  e.simpleBool(r, "iIgnoreResults", j.ignoreResults);
  for (const char* d : {"iStartTime", "iSubmitTime", "iStateTime", "iCompleteTime"}) e.text(r, d, kDate);
  XNode& st = e.record(r, "iStatus", "JobStatus");
  e.real(st, "iPercentDone", j.percent);
  e.plainInt(st, "iMillisecondsLeft", j.msLeft);
  e.plainInt(st, "iItemsDone", j.itemsDone);
  e.plainInt(st, "iTotalItems", j.totalItems);
  e.text(st, "iStatusName", j.statusName);
  e.text(st, "iStatusDetail", j.statusDetail);
  XNode& err = e.record(r, "iErr", "JobError");
  e.text(err, "iDescription", j.errDescription);
  e.plainInt(err, "iSeverity", j.errSeverity);
  writeNotify(e, e.record(r, "iNotify", "NotifyInfo"), j.notify);
}

// ---------------------------------------------------------------------- Req

Req::Req(std::string method) : method_(std::move(method)) {
  root_.name = "s:Envelope";
  root_.attr("xmlns:xsi", "http://www.w3.org/1999/XMLSchema/instance");
  root_.attr("xmlns:ns2", "urn:schemas-zarq-com:jexbroker");
  root_.attr("xmlns:s", "urn:schemas-xmlsoap-org:soap.v1");
  body_ = &root_.add("s:Body");
  request_ = &body_->add("ns2:" + method_ + "Request");
  enc_ = Enc(body_);
}

std::string Req::envelope() const {
  std::string out = "<?xml version='1.0' encoding='UTF-8' ?>\n";
  root_.write(out);
  out += "\n";
  return out;
}

Req& Req::conn(const std::string& id) {
  enc_.text(enc_.record(*request_, "connectionID", "ConnectionID"), "iID", id);
  return *this;
}

Req& Req::text(const std::string& name, const std::string& value) {
  enc_.text(*request_, name, value);
  return *this;
}

Req& Req::null(const std::string& name) {
  enc_.null(*request_, name);
  return *this;
}

Req& Req::integer(const std::string& name, long long v) {
  enc_.plainInt(*request_, name, v);
  return *this;
}

Req& Req::jobId(const std::string& name, const std::string& id) {
  enc_.text(enc_.record(*request_, name, "JobID"), "iID", id);
  return *this;
}

Req& Req::messageId(const std::string& name, const std::string& id) {
  enc_.text(enc_.record(*request_, name, "MessageID"), "iID", id);
  return *this;
}

Req& Req::password(const std::string& name, const std::string& pw, bool encrypted) {
  writePassword(enc_, *request_, name, pw, encrypted);
  return *this;
}

Req& Req::connectionInfo(const std::string& name, const TConn& c) {
  XNode& r = enc_.record(*request_, name, "ConnectionInfo");
  enc_.text(enc_.record(r, "iID", "ConnectionID"), "iID", "");
  enc_.text(r, "iLastHeartbeat", kDate);
  enc_.simpleInt(r, "iType", c.type);
  enc_.text(r, "iUserName", c.user);
  writePassword(enc_, r, "iPassword", c.password, c.encrypted);
  enc_.text(r, "iService", c.service);
  enc_.text(r, "iProvider", c.provider);
  enc_.text(r, "iApplication", c.application);
  enc_.text(r, "iMachine", c.machine);
  enc_.text(r, "iIP", c.ip);
  enc_.simpleInt(r, "iPort", c.port);
  return *this;
}

Req& Req::userInfo(const std::string& name, const TUser& u) {
  XNode& r = enc_.record(*request_, name, "UserInfo");
  enc_.text(r, "iUserName", u.name);
  writePassword(enc_, r, "iPassword", "", false);
  enc_.simpleBool(r, "iIsAdmin", u.admin);
  enc_.text(r, "iRealName", u.realName);
  enc_.text(r, "iEMailAddress", u.email);
  enc_.text(r, "iPhone", u.phone);
  return *this;
}

Req& Req::jobInfo(const std::string& name, const TJob& j) {
  writeJob(enc_, enc_.record(*request_, name, "JobInfo"), j);
  return *this;
}

Req& Req::notify(const std::string& name, const TNotify& n) {
  writeNotify(enc_, enc_.record(*request_, name, "NotifyInfo"), n);
  return *this;
}

Req& Req::providerInfo(const std::string& name, const TProvider& p) {
  XNode& r = enc_.record(*request_, name, "ProviderInfo");
  enc_.text(r, "iProviderName", p.provider);
  enc_.text(r, "iServiceName", p.service);
  enc_.text(r, "iMachineName", p.machine);
  enc_.text(r, "iApplicationName", p.application);
  enc_.text(r, "iMachineIP", p.machineIp);
  enc_.text(r, "iPrivateInfo", b64(p.privateInfo));
  enc_.plainInt(r, "iConnected", p.connected ? 1 : 0);
  return *this;
}

static void writeParty(Enc& e, XNode& r, const TParty& p) {
  e.text(r, "iRecipientName", p.name);
  e.text(r, "iServiceName", p.service);
  e.plainInt(r, "iType", p.kind);
}

Req& Req::recipient(const std::string& name, const TParty& p) {
  writeParty(enc_, enc_.record(*request_, name, "Recipient"), p);
  return *this;
}

Req& Req::messageInfo(const std::string& name, const TMessage& m) {
  XNode& r = enc_.record(*request_, name, "MessageInfo");
  enc_.text(enc_.record(r, "iID", "MessageID"), "iID", m.id);
  writeParty(enc_, enc_.record(r, "iFrom", "Recipient"), m.from);
  writeParty(enc_, enc_.record(r, "iTo", "Recipient"), m.to);
  enc_.text(r, "iBody", b64(m.body));
  enc_.text(enc_.record(r, "iType", "MessageType"), "iType", m.type);
  return *this;
}

Req& Req::jobParams(const std::string& name, const std::vector<TParam>& params, const std::string& jobId) {
  cdataDoc(*request_, name, "com.zarq.jex.utils.JobParameterList", [&](Enc& e, XNode& cls) {
    writeParamList(e, cls, params);
    e.text(e.record(cls, "iJobID", "JobID"), "iID", jobId);
  });
  return *this;
}

Req& Req::serviceParams(const std::string& name, const std::vector<TParam>& params, int direction,
                        const std::string& service) {
  cdataDoc(*request_, name, "com.zarq.jex.utils.ServiceParameterList", [&](Enc& e, XNode& cls) {
    writeParamList(e, cls, params);
    e.plainInt(cls, "iDirection", direction);
    e.text(cls, "iServiceName", service);
  });
  return *this;
}

Req& Req::serviceInfo(const std::string& name, const TService& s) {
  cdataDoc(*request_, name, "com.zarq.jex.utils.ServiceInfo", [&](Enc& e, XNode& cls) {
    e.text(cls, "iName", s.name);
    e.text(cls, "iUIName", s.uiName);
    e.text(cls, "iUIDescription", s.uiDescription);
    e.text(cls, "iVersion", s.version);
    e.text(cls, "iManufacturer", s.manufacturer);
    e.text(cls, "iGUIURL", s.guiUrl);
    e.text(cls, "iSuperclass", s.superclass);
    e.text(cls, "iSuperclassVersion", s.superclassVersion);
    XNode& vec = cls.add("iRequiredParameterTypes").add("vectorOfcom.zarq.jex.utils.ParameterType");
    for (const auto& [type, prim] : s.types) {
      XNode& t = vec.add("com.zarq.jex.utils.ParameterType");
      e.text(t, "iType", type);
      e.text(t, "iPrimitiveType", prim);
    }
  });
  return *this;
}

Req& Req::profile(const std::string& name, const TProfile& p) {
  cdataDoc(*request_, name, "com.zarq.jex.utils.Profile", [&](Enc& e, XNode& cls) {
    e.text(cls, "iName", b64(p.name));
    e.text(cls, "iServiceName", p.service);
    XNode& params = cls.add("iParams");
    writeParamList(e, params, p.params);
    e.plainInt(params, "iVersion", 0);
    e.simpleInt(cls, "iCompatibleProviders", 0);
    e.simpleInt(cls, "iCompatibleConnectedProviders", 0);
    e.text(cls, "iProviderNames", "");
    e.text(cls, "iConnectedProviderNames", "");
  });
  return *this;
}

Req& Req::jobStuff(const std::string& name, const std::vector<TJobStuff>& entries) {
  cdataDoc(*request_, name, "com.zarq.jex.utils.JobStuffList", [&](Enc& e, XNode& cls) {
    XNode& vec = cls.add("iList").add("vectorOfcom.zarq.jex.utils.JobStuff");
    for (const TJobStuff& s : entries) {
      XNode& r = vec.add("com.zarq.jex.utils.JobStuff");
      writeJob(e, r.add("iInfo"), s.info);
      XNode& params = r.add("iParams");
      writeParamList(e, params, s.params);
      e.text(e.record(params, "iJobID", "JobID"), "iID", "");
      e.text(r, "iServiceName", s.service);
      e.simpleInt(r, "iPriority", s.priority);
    }
  });
  return *this;
}
}  // namespace jexbroker
