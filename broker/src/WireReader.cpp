/*
 * Reads a SOAP request into a method name and typed arguments, refusing what departs from the
 * expected shape. Request parses the body and indexes the elements after the request element by
 * s:id; Args finds parameters by name and follows s:href through that index; Rec is a view of one
 * element, its members searched on each read. A bad envelope throws ClientFault, a bad or missing
 * argument throws Fail. A Rec points into a parsed tree and to its Args, so it must not outlive
 * them.
 */
#include "WireReader.h"

#include <charconv>
#include <cmath>

#include "Base64.h"

namespace jexbroker {

namespace {

const char kSoapNs[] = "urn:schemas-xmlsoap-org:soap.v1";
const char kBrokerNs[] = "urn:schemas-zarq-com:jexbroker";

[[noreturn]] void badType() { throw Fail{Res::SoapBadParameterType}; }

int parseInt32(const std::string& s) {
  // Optional "-", then digits; nothing else, and within 32 bits.
  std::size_t i = (!s.empty() && s[0] == '-') ? 1 : 0;
  // Catches both the empty string and a lone "-".
  if (i == s.size()) badType();
  for (std::size_t k = i; k < s.size(); ++k)
    if (s[k] < '0' || s[k] > '9') badType();
  int v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  // The digits may still overflow: 2147483647 passes, 2147483648 does not.
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) badType();
  return v;
}

}  // namespace

// In these definitions the name is what a referenced element must carry after "ns3:", and the
// members are the full set strictCheck asks for. Adding or dropping a member changes which
// requests pass in strict mode.
const ClassDef kConnectionIDClass{"ConnectionID", {"iID"}};
const ClassDef kJobIDClass{"JobID", {"iID"}};
const ClassDef kMessageIDClass{"MessageID", {"iID"}};
const ClassDef kMessageTypeClass{"MessageType", {"iType"}};
const ClassDef kConnectionInfoClass{"ConnectionInfo",
                                    {"iID", "iLastHeartbeat", "iType", "iUserName", "iPassword", "iService",
                                     "iProvider", "iApplication", "iMachine", "iIP", "iPort"}};
const ClassDef kPasswordClass{"Password", {"iPassword", "isEncrypted"}};
const ClassDef kUserInfoClass{"UserInfo",
                              {"iUserName", "iPassword", "iIsAdmin", "iRealName", "iEMailAddress", "iPhone"}};
const ClassDef kJobInfoClass{"JobInfo",
                             {"iID", "iBatchID", "iService", "iPriority", "iState", "iProvider", "iPreferredProvider",
                              "iConsumer", "iUser", "iName", "iIgnoreResults", "iStartTime", "iSubmitTime",
                              "iStateTime", "iCompleteTime", "iStatus", "iErr", "iNotify"}};
const ClassDef kJobStatusClass{
    "JobStatus", {"iPercentDone", "iMillisecondsLeft", "iItemsDone", "iTotalItems", "iStatusName", "iStatusDetail"}};
const ClassDef kJobErrorClass{"JobError", {"iDescription", "iSeverity"}};
const ClassDef kNotifyInfoClass{"NotifyInfo", {"iAddress", "iPort", "iType", "iNotifyErrors", "iNotifyComplete"}};
const ClassDef kRecipientClass{"Recipient", {"iRecipientName", "iServiceName", "iType"}};
const ClassDef kMessageInfoClass{"MessageInfo", {"iID", "iFrom", "iTo", "iBody", "iType"}};
const ClassDef kProviderInfoClass{
    "ProviderInfo",
    {"iProviderName", "iServiceName", "iMachineName", "iApplicationName", "iMachineIP", "iPrivateInfo", "iConnected"}};
const ClassDef kSimpleIntegerClass{"SimpleInteger", {"iValue"}};
const ClassDef kSimpleBooleanClass{"SimpleBoolean", {"iValue"}};

// ---------------------------------------------------------------- envelope

Request::Request(std::string_view body) {
  std::string why;
  doc_ = parseXml(body, why);
  if (!doc_) throw ClientFault{why};
  const XElem* root = doc_->root();
  if (!nameIs(root, "s:Envelope") || namespaceOf(root) != kSoapNs)
    throw ClientFault{"document element is not the SOAP envelope"};
  // Only the first child element is looked at, so anything ahead of s:Body fails the request.
  const XElem* soapBody = firstChildElement(root);
  if (!soapBody || !nameIs(soapBody, "s:Body")) throw ClientFault{"envelope has no s:Body"};
  request_ = firstChildElement(soapBody);
  if (!request_) throw ClientFault{"body has no request element"};
  const std::string& name = nameOf(request_);
  const std::string suffix = "Request";
  // The length test leaves at least one character for the method and keeps the subtractions from
  // wrapping: "ns2:Request" has 11 characters and is refused.
  if (name.size() <= 4 + suffix.size() || name.compare(0, 4, "ns2:") != 0 ||
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
    throw ClientFault{"request element is not ns2:{Method}Request"};
  if (namespaceOf(request_) != kBrokerNs) throw ClientFault{"request element is not in the broker namespace"};
  // "ns2:ConnectRequest" has 18 characters, so 18 - 4 - 7 = 7 are taken from position 4:
  // "Connect".
  method_ = name.substr(4, name.size() - 4 - suffix.size());
  if (method_.size() > 87) throw ClientFault{"method name too long"};
  for (const XElem* e = nextElement(request_); e; e = nextElement(e)) {
    std::string id;
    if (!attribute(e, "s:id", &id)) throw ClientFault{"multi-reference element without s:id"};
    // Ids must be unique so that an s:href has one possible target.
    if (!ids_.emplace(std::move(id), e).second) throw ClientFault{"duplicate s:id"};
  }
}

const XElem* Request::byId(const std::string& id) const {
  auto it = ids_.find(id);
  return it == ids_.end() ? nullptr : it->second;
}

// --------------------------------------------------------------- arguments

const XElem* Args::arg(const char* name, int occurrence) const {
  int seen = 0;
  for (const XElem* e = firstChildElement(req_.element()); e; e = nextElement(e)) {
    // Occurrences count from 1 among elements of the same name. Null-marked ones count too, and
    // asking for one is the same error as asking for one that is absent.
    if (nameIs(e, name) && ++seen == occurrence) {
      if (isNullMarked(e)) throw Fail{Res::SoapMissingParameter};
      return e;
    }
  }
  throw Fail{Res::SoapMissingParameter};
}

bool Args::has(const char* name) const {
  // The first element of that name decides, even when a later one holds a value.
  for (const XElem* e = firstChildElement(req_.element()); e; e = nextElement(e))
    if (nameIs(e, name)) return !isNullMarked(e);
  return false;
}

std::string Args::text(const char* name, int occurrence) const { return textOf(arg(name, occurrence)); }

int Args::integer(const char* name) const { return integerOf(arg(name, 1), true, false); }

Rec Args::record(const char* name, const ClassDef& cls, int occurrence) const {
  return resolve(arg(name, occurrence), cls, true);
}

std::string Args::connectionId(int occurrence) const {
  return record("connectionID", kConnectionIDClass, occurrence).text("iID");
}

std::string Args::jobId(const char* name) const { return record(name, kJobIDClass).text("iID"); }

std::string Args::messageId(const char* name) const { return record(name, kMessageIDClass).text("iID"); }

Rec Args::document(const char* name, const char* classElement) const {
  const XElem* e = arg(name, 1);
  std::string inner, why;
  if (!firstChildCdata(e, inner)) badType();
  auto doc = parseXml(inner, why);
  if (!doc || !nameIs(doc->root(), classElement)) badType();
  // Taken before the move, which hands the tree to docs_; that keeps it alive for the Rec
  // returned. The false passed below makes references inside the embedded document an error.
  const XElem* root = doc->root();
  docs_.push_back(std::move(doc));
  return Rec(this, root, false);
}

Rec Args::resolve(const XElem* e, const ClassDef& cls, bool topLevel) const {
  // Null gives an empty Rec, whose reads return empty text, 0 or false.
  if (!e || isNullMarked(e)) return Rec();
  const XElem* holder = e;
  std::string href;
  if (attribute(e, "s:href", &href)) {
    // "#id1" looks up "id1". Only one step is followed. Despite its name, topLevel is passed on to
    // member records through Rec, so those may hold references as well; records from document(),
    // list() and inPlace() may not.
    if (!topLevel || href.empty() || href[0] != '#') badType();
    holder = req_.byId(href.substr(1));
    if (!holder || nameOf(holder) != std::string("ns3:") + cls.name) badType();
  }
  if (topLevel && strict_) strictCheck(holder, cls);
  return Rec(this, holder, topLevel);
}

void Args::strictCheck(const XElem* holder, const ClassDef& cls) const {
  // Each member must occur exactly once, in whatever order. A null-marked member counts as
  // present, while an unknown name is refused.
  std::vector<int> counts(cls.members.size(), 0);
  for (const XElem* c = firstChildElement(holder); c; c = nextElement(c)) {
    std::size_t k = 0;
    while (k < cls.members.size() && !nameIs(c, cls.members[k])) ++k;
    if (k == cls.members.size()) badType();
    ++counts[k];
  }
  for (int n : counts)
    if (n != 1) badType();
}

int Args::integerOf(const XElem* e, bool topLevel, bool boolean) const {
  if (!e || isNullMarked(e)) return 0;
  const XElem* valueElem = e;
  // The value may come as a reference to a wrapper class, as an iValue child, or as the element's
  // own text. Null in the element or in iValue reads as 0.
  if (attribute(e, "s:href")) {
    Rec r = resolve(e, boolean ? kSimpleBooleanClass : kSimpleIntegerClass, topLevel);
    valueElem = r.member("iValue");
    if (!valueElem) return 0;
  } else {
    for (const XElem* c = firstChildElement(e); c; c = nextElement(c))
      if (nameIs(c, "iValue")) {
        if (isNullMarked(c)) return 0;
        valueElem = c;
        break;
      }
  }
  std::string t = textOf(valueElem);
  if (boolean) {
    // Only these two spellings pass; "true" or empty text is a bad type.
    if (t == "1") return 1;
    if (t == "0") return 0;
    badType();
  }
  return parseInt32(t);
}

// ----------------------------------------------------------------- records

const XElem* Rec::member(const char* name) const {
  if (!e_) return nullptr;
  for (const XElem* c = firstChildElement(e_); c; c = nextElement(c))
    if (nameIs(c, name)) return isNullMarked(c) ? nullptr : c;
  return nullptr;
}

std::string Rec::text(const char* m) const {
  const XElem* e = member(m);
  return e ? textOf(e) : std::string();
}

std::string Rec::bytes(const char* m) const {
  auto decoded = base64Decode(text(m));
  if (!decoded) badType();
  return *decoded;
}

// An empty Rec has no Args to ask, hence the test. Passing top_ on decides whether the member may
// be a reference.
int Rec::integer(const char* m) const { return args_ ? args_->integerOf(member(m), top_, false) : 0; }

bool Rec::boolean(const char* m) const { return args_ ? args_->integerOf(member(m), top_, true) != 0 : false; }

double Rec::real(const char* m) const {
  const XElem* e = member(m);
  if (!e) return 0;
  std::string t = textOf(e);
  double v = 0;
  auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  // The whole text must be used up, so "1.5x" fails. The finite test is needed because from_chars
  // accepts "inf" and "nan".
  if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size() || !std::isfinite(v)) badType();
  return v;
}

Rec Rec::record(const char* m, const ClassDef& cls) const {
  const XElem* e = member(m);
  if (!e) return Rec();
  return args_->resolve(e, cls, top_);
}

Rec Rec::inPlace(const char* m) const {
  const XElem* e = member(m);
  if (!e) return Rec();
  // Unlike record(), this refuses a reference even where top_ is true, and so does the Rec it
  // returns for the references below it.
  if (attribute(e, "s:href")) badType();
  return Rec(args_, e, false);
}

std::vector<Rec> Rec::list(const char* m, const char* vectorName) const {
  std::vector<Rec> out;
  const XElem* e = member(m);
  if (!e) return out;
  const XElem* vec = firstChildElement(e);
  // A missing member or one without a vector element gives an empty list, but a vector of another
  // name is an error.
  if (!vec) return out;
  if (!nameIs(vec, vectorName)) badType();
  // Item names are not checked, and a null-marked item keeps its place in the list.
  for (const XElem* c = firstChildElement(vec); c; c = nextElement(c)) out.push_back(Rec(args_, c, false));
  return out;
}

}  // namespace jexbroker
