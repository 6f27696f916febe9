/*
 * Converts parameters and their lists to DOM elements and back, and copies, compares and searches
 * them. Each class has a member table, and shared helpers walk it to write, read, assign and
 * compare the members, so most methods are single calls. A list's encode and decode pass through
 * encodeList and decodeList, which handle the entries first and then call back a function for the
 * members of the concrete class. Entries are bare pointers in a vector that several lists may
 * share, so an entry added through one list appears in the others. A lookup that finds nothing
 * returns one process-wide null parameter.
 */
#include "jex/records/ParameterModel.h"

#include <initializer_list>
#include <memory>
#include <typeinfo>

#include "jex/records/internal/MemberTable.h"
#include "jex/value/internal/ListFrame.h"

using namespace jex::detail;

// ---- The member tables (wire order)

// The value travels Base64-coded when the type's primitive type is "STRING",
// judged once the type has been read; the constraints travel but are neither
// copied by assignment (the copy constructor takes them) nor compared.
template <>
struct JexRecordMembers<Parameter> {
  static constexpr const char* kWrittenType = "ns3:Parameter";
  static constexpr const char* kReadType = "ns2:Parameter";
  // The coding of the value depends on the object at hand, so the table holds a pointer to
  // isBase64 instead of a fixed flag. Under kString, whose primitive type is "STRING", the value
  // "abc" travels as "YWJj"; under kInteger, whose primitive type is "INT", the value "42" travels
  // as it is.
  static constexpr auto kMembers =
      std::make_tuple(plain("iName", &Parameter::fName), base64When("iValue", &Parameter::fValue, &Parameter::isBase64),
                      plain("iType", &Parameter::fType), plain<kOnWire>("iConstraints", &Parameter::fConstraints),
                      plain("iUIName", &Parameter::fUIName), plain("iUIDescription", &Parameter::fUIDescription),
                      simple("iRequired", &Parameter::fRequired), simple("iCanBeArray", &Parameter::fCanBeArray));

  // Fetches ahead what writing a parameter of a list reads (an EntryFetch):
  // the object, then the texts of its members and of its type, and its
  // constraints' element vector and class name.
  static void fetch(const BaseConstruct& entry, bool deep) {
    // The class is checked only in the deep step, because typeid reads the object and would wait
    // for the very memory this step asks for.
    if (!deep) {
      fetchObject(static_cast<const Parameter&>(entry));
      return;
    }
    // Parameter is final, so an exact match of the class misses no derived one.
    if (typeid(entry) != typeid(Parameter)) return;  // only a hint: nothing is read of another class
    const Parameter& p = static_cast<const Parameter&>(entry);
    // Holds addresses, so no text is copied. The array behind the braces lives as long as this
    // variable, which keeps the loop below valid.
    const std::initializer_list<const JexString*> texts = {&p.fName,
                                                           &p.fValue,
                                                           &p.fType.getType(),
                                                           &p.fType.getPrimitiveType(),
                                                           &p.fUIName,
                                                           &p.fUIDescription,
                                                           &p.fConstraints.getClassName()};
    for (const JexString* text : texts) fetchLine(static_cast<const char*>(*text));
    // Fetches the vector object itself, not the constraint texts its elements point to.
    fetchLine(&p.fConstraints.getVector());
  }
};

// The lists' own members, written and read in place after the entries.
template <>
struct JexRecordMembers<ParameterList> {
  static constexpr auto kMembers = std::make_tuple(plain("iVersion", &ParameterList::fVersion));
};

// No version on the wire, nor in equality; assignment copies it.
template <>
struct JexRecordMembers<JobParameterList> {
  // The version belongs to the base class but is named again here, because assignment of a job
  // list walks this table and not the base's. Without the entry the target would keep its old
  // version.
  static constexpr auto kMembers =
      std::make_tuple(kept(&JobParameterList::fVersion), plain("iJobID", &JobParameterList::fJobID));
};

// The version is read but not written, and not compared.
template <>
struct JexRecordMembers<ServiceParameterList> {
  // The flags name the uses the member takes part in. Two lists with versions 1 and 2 therefore
  // still compare equal when their elements, direction and service name agree.
  static constexpr auto kMembers = std::make_tuple(plain<kRead | kCopied>("iVersion", &ServiceParameterList::fVersion),
                                                   plain("iDirection", &ServiceParameterList::fDirection),
                                                   plain("iServiceName", &ServiceParameterList::fServiceName));
};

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

// The constraints and fCanBeArray have no argument and keep their default state; a caller that
// needs them sets them afterwards.
Parameter::Parameter(const JexString& name, const JexString& value, const ParameterType& type, const JexString& uiName,
                     const JexString& uiDescription, bool required)
    : BaseConstruct(), fRequired(required) {
  fName.setString(name);
  fValue.setString(value);
  fType = type;
  fUIName.setString(uiName);
  fUIDescription.setString(uiDescription);
}

// The members are built empty and then filled by the assignment operator, so a member added to the
// table as copied is also copied here. The constraints need a step of their own, since assignment
// leaves the target's in place.
Parameter::Parameter(const Parameter& other) : BaseConstruct() {
  *this = other;
  fConstraints = other.fConstraints;
  fNull = other.fNull;
}

Parameter::~Parameter() = default;

const Parameter& Parameter::operator=(const Parameter& other) { return assignRecord(*this, other); }

bool Parameter::operator==(const Parameter& other) const { return sameMembers(*this, other); }

// Looks at the primitive type and not at the identifier, so file paths, URLs and XML data count as
// well as plain strings. PRIM_TYPE_STRING refers into the type catalog, which must have been built
// before this is called.
bool Parameter::isBase64() const { return fType.getPrimitiveType() == ParameterType::PRIM_TYPE_STRING; }

void Parameter::encode(DOM_Element& parent) { encodeRecord(*this, parent); }

void Parameter::decode(DOM_Element element) { decodeRecord(*this, element); }

// ---- ParameterList

Parameter* ParameterList::sNullParameter = nullptr;

const Parameter& ParameterList::initNullParameter() {
  // Made exactly once, whichever thread looks first.
  static Parameter* const shared = [] {
    // The object is never deleted, so references handed out earlier stay valid while other statics
    // are destroyed at exit. Lookups return it through the guarded local variable and need not
    // read sNullParameter.
    sNullParameter = new Parameter();
    sNullParameter->setNull(true);
    return sNullParameter;
  }();
  return *shared;
}

namespace {

// The parameter of an entry, or null for an empty entry.
const Parameter* parameterAt(const std::vector<BaseConstruct*>& v, std::size_t i) {
  // The cast is unchecked: the vector must hold nothing but Parameter objects and null pointers,
  // and i must be below its size.
  return static_cast<const Parameter*>(v[i]);
}

bool hasName(const Parameter* p, const JexString& name) { return p != nullptr && p->getName() == name; }

}  // namespace

ParameterList::ParameterList(std::vector<BaseConstruct*>* elements) : JexList(elements), fVersion(0) {}

// Takes the address of the list's vector, which must therefore outlive this object too. The
// version comes from the argument, even when the list passed in has one of its own.
ParameterList::ParameterList(const JexList& list, int version) : JexList(&list.getVector()), fVersion(version) {}

// The table covers the list's own members only, so the null flag is copied separately.
ParameterList::ParameterList(const ParameterList& other) : JexList(&other.getVector()) {
  copyMembers(*this, other);
  fNull = other.fNull;
}

ParameterList::~ParameterList() = default;

const ParameterList& ParameterList::operator=(const ParameterList& other) { return assignList(*this, other); }

bool ParameterList::operator==(const ParameterList& other) const {
  return JexList::operator==(other) && sameMembers(*this, other);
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
  // The index is unsigned, so it is tested before it is lowered: with three entries the body sees
  // 2, 1, 0, and with none it does not run.
  for (std::size_t i = v.size(); i-- > 0;)
    if (hasName(parameterAt(v, i), name)) return *parameterAt(v, i);
  return initNullParameter();
}

// With entries named A, B, A, asking for A with n = 1 gives index 0, n = 2 gives index 2, and n =
// 3 gives the null parameter. countInstances returns the largest n that succeeds, here 2.
const Parameter& ParameterList::getParameter(const JexString& name, int n) const {
  if (n < 1) return initNullParameter();
  const std::vector<BaseConstruct*>& v = getVector();
  int seen = 0;
  // The counter moves only on a matching name, because the right side of the condition is skipped
  // otherwise.
  for (std::size_t i = 0; i < v.size(); ++i)
    if (hasName(parameterAt(v, i), name) && ++seen == n) return *parameterAt(v, i);
  return initNullParameter();
}

void ParameterList::append(const ParameterList& other) {
  // Counted first: appending a list to itself copies each parameter once.
  const std::size_t n = other.getVector().size();
  for (std::size_t i = 0; i < n; ++i) {
    // The vector is indexed afresh on each pass, since addElement may move its storage when other
    // is this list. Appending [p, null, q] to itself gives [p, null, q, p', q'], as the empty
    // entry is passed over.
    const Parameter* p = parameterAt(other.getVector(), i);
    if (p == nullptr) continue;
    // The smart pointer frees the copy if addElement throws. It lets go only afterwards, when the
    // list holds the pointer.
    auto copy = std::make_unique<Parameter>(*p);
    addElement(copy.get());
    copy.release();
  }
}

void ParameterList::encodeList(DOM_Element& parent, const char* classElementName, MemberFunction writeMembers) {
  // The parameter writeMembers hides the helper of the same name here, so the body calls the
  // function passed in by the concrete list.
  jex::detail::encodeListFrame(*this, *this, classElementName, parent, [&](DOM_Element& into) {
    jex::detail::encodeListEntries(*this, "Parameter", into, &JexRecordMembers<Parameter>::fetch);
    writeMembers(*this, into);  // in place: the in-vector flag is up
  });
}

void ParameterList::decodeList(DOM_Element element, const char* classElementName, MemberFunction readMembers) {
  DOM_Element classElement = jex::detail::openListFrame(*this, *this, classElementName, element);
  // Neither entries nor members are read in this case, so the elements already in the list stay.
  if (classElement.isNull()) return;  // nothing to read, or a document without the class element
  jex::detail::decodeListEntries(*this, "Parameter", classElement);
  readMembers(*this, classElement);
}

void ParameterList::encode(DOM_Element& parent) {
  encodeList(parent, "com.zarq.jex.utils.ParameterList",
             [](ParameterList& self, DOM_Element& into) { writeMembers(self, into); });
}

void ParameterList::decode(DOM_Element element) {
  decodeList(element, "com.zarq.jex.utils.ParameterList",
             [](ParameterList& self, DOM_Element& from) { readMembers(self, from); });
}

// ---- JobParameterList

JobParameterList::JobParameterList(std::vector<BaseConstruct*>* elements) : ParameterList(elements) {}

JobParameterList::JobParameterList(const JobID& jobID, const JexList& list) : ParameterList(list, 0), fJobID(jobID) {}

// The base constructor has already shared the vector and taken the null flag; this call adds the
// members of this class's table.
JobParameterList::JobParameterList(const JobParameterList& other) : ParameterList(other) { copyMembers(*this, other); }

JobParameterList::~JobParameterList() = default;

const JobParameterList& JobParameterList::operator=(const JobParameterList& other) { return assignList(*this, other); }

// Calls the comparison of JexList and not that of ParameterList, which would also compare
// versions. Lists with the same elements and job are equal even with versions 0 and 5.
bool JobParameterList::operator==(const JobParameterList& other) const {
  return JexList::operator==(other) && sameMembers(*this, other);
}

void JobParameterList::encode(DOM_Element& parent) {
  // The cast selects the member table, since the helper goes by the static type of its argument.
  // Without it the table of ParameterList would apply and "iVersion" would be written in place of
  // "iJobID". It is valid because encodeList passes on this same object.
  encodeList(parent, "com.zarq.jex.utils.JobParameterList",
             [](ParameterList& list, DOM_Element& into) { writeMembers(static_cast<JobParameterList&>(list), into); });
}

void JobParameterList::decode(DOM_Element element) {
  decodeList(element, "com.zarq.jex.utils.JobParameterList",
             [](ParameterList& list, DOM_Element& from) { readMembers(static_cast<JobParameterList&>(list), from); });
}

// ---- ServiceParameterList

ServiceParameterList::ServiceParameterList(std::vector<BaseConstruct*>* elements)
    : ParameterList(elements), fDirection(0) {}

// Version and direction are both int, so exchanging them compiles: the version stands before the
// list and the direction after it.
ServiceParameterList::ServiceParameterList(int version, const JexList& list, int direction,
                                           const JexString& serviceName)
    : ParameterList(list, version), fDirection(direction) {
  fServiceName.setString(serviceName);
}

ServiceParameterList::ServiceParameterList(int version, const JexList& list, int direction)
    : ParameterList(list, version), fDirection(direction) {}

ServiceParameterList::ServiceParameterList(const ServiceParameterList& other) : ParameterList(other) {
  copyMembers(*this, other);
}

ServiceParameterList::~ServiceParameterList() = default;

const ServiceParameterList& ServiceParameterList::operator=(const ServiceParameterList& other) {
  return assignList(*this, other);
}

// Passes over the comparison of ParameterList for the same reason as in JobParameterList: the
// version must not count.
bool ServiceParameterList::operator==(const ServiceParameterList& other) const {
  return JexList::operator==(other) && sameMembers(*this, other);
}

void ServiceParameterList::encode(DOM_Element& parent) {
  encodeList(parent, "com.zarq.jex.utils.ServiceParameterList", [](ParameterList& list, DOM_Element& into) {
    writeMembers(static_cast<ServiceParameterList&>(list), into);
  });
}

// A version read here stays in the object but is left out when the list is encoded again.
void ServiceParameterList::decode(DOM_Element element) {
  decodeList(element, "com.zarq.jex.utils.ServiceParameterList", [](ParameterList& list, DOM_Element& from) {
    readMembers(static_cast<ServiceParameterList&>(list), from);
  });
}
