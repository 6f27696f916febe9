#include "jex/records/ParameterModel.h"

#include <memory>

#include "jex/records/RecordSupport.h"

using jex::detail::encodeMember;
using jex::detail::encodeSimpleMember;

namespace {
const DOMString kNullAttribute("xsi:null");
}  // namespace

// ---- Parameter

const JexString Parameter::JOBINFO_LINK("JOBINFO_LINK");
const JexString Parameter::JOBINFO_NAME("JOBINFO_NAME");
const JexString Parameter::JOBINFO_PRIORITY("JOBINFO_PRIORITY");
const JexString Parameter::JOBINFO_PREF_PROVIDER("JOBINFO_PREF_PROVIDER");
const JexString Parameter::JOBINFO_CONSUMER("JOBINFO_CONSUMER");
const JexString Parameter::JOBINFO_USER("JOBINFO_USER");
const JexString Parameter::JOBINFO_IGNORE_RESULTS("JOBINFO_IGNORE_RESULTS");
const JexString Parameter::JOBINFO_NOTIFY("JOBINFO_NOTIFY");

Parameter::Parameter() = default;

Parameter::Parameter(const JexString& name, const JexString& value, const ParameterType& type,
                     const JexString& uiName, const JexString& uiDescription, bool required)
    : BaseConstruct(), fRequired(required) {
  fName.setString(name);
  fValue.setString(value);
  fType = type;
  fUIName.setString(uiName);
  fUIDescription.setString(uiDescription);
}

Parameter::Parameter(const Parameter& other) : BaseConstruct() {
  *this = other;
  fConstraints = other.fConstraints;
  fNull = other.fNull;
}

Parameter::~Parameter() = default;

const Parameter& Parameter::operator=(const Parameter& other) {
  if (this == &other) return *this;
  fName = other.fName;
  fValue = other.fValue;
  fType = other.fType;
  fUIName = other.fUIName;
  fUIDescription = other.fUIDescription;
  fRequired = other.fRequired;
  fCanBeArray = other.fCanBeArray;
  fNull = other.fNull;
  return *this;
}

bool Parameter::operator==(const Parameter& other) const {
  return fName == other.fName && fValue == other.fValue && fType == other.fType && fUIName == other.fUIName &&
         fUIDescription == other.fUIDescription && getRequired() == other.getRequired() &&
         getCanBeArray() == other.getCanBeArray();
}

bool Parameter::isBase64() const { return fType.getPrimitiveType() == ParameterType::PRIM_TYPE_STRING; }

void Parameter::encode(DOM_Element& parent) {
  DOM_Element into = genericEncode(fTagName, "ns3:Parameter", parent);
  if (fNull) return;
  encodeMember(fName, "iName", into);
  if (isBase64())
    jex::detail::encodeBase64Member(fValue, "iValue", into);  // the member keeps its plain text
  else
    encodeMember(fValue, "iValue", into);
  encodeMember(fType, "iType", into);
  encodeMember(fConstraints, "iConstraints", into);
  encodeMember(fUIName, "iUIName", into);
  encodeMember(fUIDescription, "iUIDescription", into);
  encodeSimpleMember(fRequired, "iRequired", into);
  encodeSimpleMember(fCanBeArray, "iCanBeArray", into);
}

void Parameter::decode(DOM_Element element) {
  genericDecode("ns2:Parameter", element);
  if (!element.hasChildNodes()) return;
  decodeMember(element, "iName", fName);
  // The value is read as decodeMember reads it, keeping its element for the
  // Base64 step below.
  const DOM_Element valueElement = element.getFirstElementByTagName(DOMString("iValue"));
  if (valueElement.isNull())
    fValue.setNull(true);
  else
    fValue.decode(valueElement);
  decodeMember(element, "iType", fType);
  decodeMember(element, "iConstraints", fConstraints);
  decodeMember(element, "iUIName", fUIName);
  decodeMember(element, "iUIDescription", fUIDescription);
  decodeMember(element, "iRequired", fRequired);
  decodeMember(element, "iCanBeArray", fCanBeArray);
  if (!isBase64()) return;
  // An empty or missing element carries the empty text: the text the member
  // kept from before is plain, not Base64, and must not be decoded.
  if (!valueElement.hasChildNodes()) {
    fValue.setString("");
    return;
  }
  std::unique_ptr<JexString> plain(fValue.FromBase64());
  fValue.setString(*plain);
}

// ---- ParameterList

Parameter* ParameterList::sNullParameter = nullptr;

const Parameter& ParameterList::initNullParameter() {
  // Made exactly once, whichever thread looks first.
  static Parameter* const shared = [] {
    sNullParameter = new Parameter();
    sNullParameter->setNull(true);
    return sNullParameter;
  }();
  return *shared;
}

namespace {

// The parameter of an entry, or null for an empty entry.
const Parameter* parameterAt(const std::vector<BaseConstruct*>& v, std::size_t i) {
  return static_cast<const Parameter*>(v[i]);
}

bool hasName(const Parameter* p, const JexString& name) { return p != nullptr && p->getName() == name; }

}  // namespace

ParameterList::ParameterList(std::vector<BaseConstruct*>* elements) : JexList(elements), fVersion(0) {}

ParameterList::ParameterList(const JexList& list, int version) : JexList(&list.getVector()), fVersion(version) {}

ParameterList::ParameterList(const ParameterList& other) : JexList(&other.getVector()), fVersion(other.fVersion) {
  fNull = other.fNull;
}

ParameterList::~ParameterList() = default;

const ParameterList& ParameterList::operator=(const ParameterList& other) {
  if (this == &other) return *this;
  setVector(other.getVector());
  fVersion = other.fVersion;
  fNull = other.fNull;
  return *this;
}

bool ParameterList::operator==(const ParameterList& other) const {
  return JexList::operator==(other) && fVersion == other.fVersion;
}

int ParameterList::countInstances(const JexString& name) const {
  int count = 0;
  const std::vector<BaseConstruct*>& v = getVector();
  for (std::size_t i = 0; i < v.size(); ++i)
    if (hasName(parameterAt(v, i), name)) ++count;
  return count;
}

const Parameter& ParameterList::getParameter(const JexString& name) const {
  const std::vector<BaseConstruct*>& v = getVector();
  for (std::size_t i = v.size(); i-- > 0;)
    if (hasName(parameterAt(v, i), name)) return *parameterAt(v, i);
  return initNullParameter();
}

const Parameter& ParameterList::getParameter(const JexString& name, int n) const {
  if (n < 1) return initNullParameter();
  const std::vector<BaseConstruct*>& v = getVector();
  int seen = 0;
  for (std::size_t i = 0; i < v.size(); ++i)
    if (hasName(parameterAt(v, i), name) && ++seen == n) return *parameterAt(v, i);
  return initNullParameter();
}

void ParameterList::append(const ParameterList& other) {
  // Counted first: appending a list to itself copies each parameter once.
  const std::size_t n = other.getVector().size();
  for (std::size_t i = 0; i < n; ++i) {
    const Parameter* p = parameterAt(other.getVector(), i);
    if (p == nullptr) continue;
    auto copy = std::make_unique<Parameter>(*p);
    addElement(copy.get());
    copy.release();
  }
}

void ParameterList::encodeList(DOM_Element& parent, const char* classElementName, MemberFunction writeMembers) {
  jex::detail::encodeListFrame(*this, *this, classElementName, parent, [&](DOM_Element& into) {
    jex::detail::encodeListEntries(*this, "Parameter", into);
    writeMembers(*this, into);  // in place: the in-vector flag is up
  });
}

void ParameterList::decodeList(DOM_Element element, const char* classElementName, MemberFunction readMembers) {
  DOM_Element classElement = jex::detail::openListFrame(*this, *this, classElementName, element);
  if (classElement.isNull()) return;  // nothing to read, or a document without the class element
  jex::detail::decodeListEntries(*this, "Parameter", classElement);
  readMembers(*this, classElement);
}

void ParameterList::encode(DOM_Element& parent) {
  encodeList(parent, "com.zarq.jex.utils.ParameterList", [](ParameterList& self, DOM_Element& into) {
    encodeMember(self.fVersion, "iVersion", into);
  });
}

void ParameterList::decode(DOM_Element element) {
  decodeList(element, "com.zarq.jex.utils.ParameterList", [](ParameterList& self, DOM_Element& from) {
    self.decodeMember(from, "iVersion", self.fVersion);
  });
}

// ---- JobParameterList

JobParameterList::JobParameterList(std::vector<BaseConstruct*>* elements) : ParameterList(elements) {}

JobParameterList::JobParameterList(const JobID& jobID, const JexList& list)
    : ParameterList(list, 0), fJobID(jobID) {}

JobParameterList::JobParameterList(const JobParameterList& other) : ParameterList(other), fJobID(other.fJobID) {}

JobParameterList::~JobParameterList() = default;

const JobParameterList& JobParameterList::operator=(const JobParameterList& other) {
  ParameterList::operator=(other);
  fJobID = other.fJobID;
  return *this;
}

bool JobParameterList::operator==(const JobParameterList& other) const {
  return JexList::operator==(other) && fJobID == other.fJobID;
}

void JobParameterList::encode(DOM_Element& parent) {
  encodeList(parent, "com.zarq.jex.utils.JobParameterList", [](ParameterList& list, DOM_Element& into) {
    encodeMember(static_cast<JobParameterList&>(list).fJobID, "iJobID", into);
  });
}

void JobParameterList::decode(DOM_Element element) {
  decodeList(element, "com.zarq.jex.utils.JobParameterList", [](ParameterList& list, DOM_Element& from) {
    auto& self = static_cast<JobParameterList&>(list);
    self.decodeMember(from, "iJobID", self.fJobID);
  });
}

// ---- ServiceParameterList

ServiceParameterList::ServiceParameterList(std::vector<BaseConstruct*>* elements)
    : ParameterList(elements), fDirection(0) {}

ServiceParameterList::ServiceParameterList(int version, const JexList& list, int direction,
                                           const JexString& serviceName)
    : ParameterList(list, version), fDirection(direction) {
  fServiceName.setString(serviceName);
}

ServiceParameterList::ServiceParameterList(int version, const JexList& list, int direction)
    : ParameterList(list, version), fDirection(direction) {}

ServiceParameterList::ServiceParameterList(const ServiceParameterList& other)
    : ParameterList(other), fDirection(other.fDirection), fServiceName(other.fServiceName) {}

ServiceParameterList::~ServiceParameterList() = default;

const ServiceParameterList& ServiceParameterList::operator=(const ServiceParameterList& other) {
  ParameterList::operator=(other);
  fDirection = other.fDirection;
  fServiceName = other.fServiceName;
  return *this;
}

bool ServiceParameterList::operator==(const ServiceParameterList& other) const {
  return JexList::operator==(other) && fDirection == other.fDirection && fServiceName == other.fServiceName;
}

void ServiceParameterList::encode(DOM_Element& parent) {
  encodeList(parent, "com.zarq.jex.utils.ServiceParameterList", [](ParameterList& list, DOM_Element& into) {
    auto& self = static_cast<ServiceParameterList&>(list);
    encodeMember(self.fDirection, "iDirection", into);
    encodeMember(self.fServiceName, "iServiceName", into);
  });
}

void ServiceParameterList::decode(DOM_Element element) {
  decodeList(element, "com.zarq.jex.utils.ServiceParameterList", [](ParameterList& list, DOM_Element& from) {
    auto& self = static_cast<ServiceParameterList&>(list);
    self.decodeMember(from, "iVersion", self.fVersion);
    self.decodeMember(from, "iDirection", self.fDirection);
    self.decodeMember(from, "iServiceName", self.fServiceName);
  });
}
