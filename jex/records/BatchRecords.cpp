#include "jex/records/BatchRecords.h"

#include "jex/records/RecordSupport.h"

using jex::detail::encodeMember;
using jex::detail::encodeSimpleMember;

namespace {

const DOMString kNullAttribute("xsi:null");
constexpr const char* kJobStuffListElement = "com.zarq.jex.utils.JobStuffList";

// The first child element (not a deeper descendant) named name, or a null
// handle.
DOM_Element firstChildNamed(const DOM_Element& element, const DOMString& name) {
  for (DOM_Node n = element.getFirstChild(); !n.isNull(); n = n.getNextSibling())
    if (n.isElement() && n.getNodeName() == name) return n.asElement();
  return DOM_Element();
}

}  // namespace

// ---- list entries

namespace jex::detail {

BaseConstruct* newJobStuffEntry() {
  return new JobStuff(std::make_unique<std::vector<BaseConstruct*>>());
}

}  // namespace jex::detail

// ---- JobStuff

JobStuff::JobStuff(std::vector<BaseConstruct*>* elements) : BaseConstruct(), fParams(elements), fPriority(0) {}

JobStuff::JobStuff(std::unique_ptr<std::vector<BaseConstruct*>> owned)
    : BaseConstruct(), fOwnedElements(std::move(owned)), fParams(fOwnedElements.get()), fPriority(0) {}

JobStuff::JobStuff(const JobInfo& info, const JobParameterList& params, const JexString& serviceName, int priority)
    : BaseConstruct(), fInfo(info), fParams(params), fPriority(priority) {
  fServiceName.setString(serviceName);
}

JobStuff::JobStuff(const JobStuff& other) : BaseConstruct(), fParams(other.fParams) { *this = other; }

JobStuff::~JobStuff() = default;

JobStuff& JobStuff::operator=(const JobStuff& other) {
  if (this == &other) return *this;
  fInfo = other.fInfo;
  fParams = other.fParams;
  fServiceName = other.fServiceName;
  fPriority = other.fPriority;
  fNull = other.fNull;
  return *this;
}

bool JobStuff::operator==(const JobStuff& o) const {
  return fInfo == o.fInfo && fParams == o.fParams && fServiceName == o.fServiceName && fPriority == o.fPriority;
}

void JobStuff::encode(DOM_Element& parent) {
  DOM_Element into = genericEncode(fTagName, "ns3:JobStuff", parent);
  if (fNull) return;
  encodeMember(fInfo, "iInfo", into);
  encodeMember(fParams, "iParams", into);
  encodeMember(fServiceName, "iServiceName", into);
  encodeSimpleMember(fPriority, "iPriority", into);
}

void JobStuff::decode(DOM_Element element) {
  genericDecode("ns2:JobStuff", element);
  if (!element.hasChildNodes()) return;
  decodeMember(element, "iInfo", fInfo);
  decodeMember(element, "iParams", fParams);
  decodeMember(element, "iServiceName", fServiceName);
  const DOM_Element priority = firstChildNamed(element, DOMString("iPriority"));
  if (priority.isNull())
    fPriority.setNull(true);
  else
    fPriority.decode(priority);
}

// ---- JobStuffList

JobStuffList::JobStuffList(std::vector<BaseConstruct*>* elements) : JexList(elements) {}

JobStuffList::JobStuffList(const JexList& list) : JexList(&list.getVector()) {}

JobStuffList::JobStuffList(const JobStuffList& other) : JexList(&other.getVector()) { fNull = other.fNull; }

JobStuffList::~JobStuffList() = default;

JobStuffList& JobStuffList::operator=(const JobStuffList& other) {
  if (this == &other) return *this;
  setVector(other.getVector());
  fNull = other.fNull;
  return *this;
}

void JobStuffList::encode(DOM_Element& parent) {
  jex::detail::encodeListFrame(*this, *this, kJobStuffListElement, parent,
                               [this](DOM_Element& into) { jex::detail::encodeListEntries(*this, "JobStuff", into); });
}

void JobStuffList::decode(DOM_Element element) {
  DOM_Element classElement = jex::detail::openListFrame(*this, *this, kJobStuffListElement, element);
  if (classElement.isNull()) return;  // nothing to read, or a document without the class element
  jex::detail::decodeListEntries(*this, "JobStuff", classElement);
}
