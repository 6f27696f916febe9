#include "jex/records/BatchRecords.h"

#include "jex/records/internal/ListEntryMaker.h"
#include "jex/records/internal/MemberTable.h"
#include "jex/value/internal/ListFrame.h"

using namespace jex::detail;

namespace {

constexpr const char* kJobStuffListElement = "com.zarq.jex.utils.JobStuffList";

}  // namespace

// ---- The member table (wire order)

// The record's own priority is read from its direct children: inside a list
// the job description is written in place before it and holds an
// "iPriority" of its own.
template <>
struct JexRecordMembers<JobStuff> {
  static constexpr const char* kWrittenType = "ns3:JobStuff";
  static constexpr const char* kReadType = "ns2:JobStuff";
  static constexpr auto kMembers =
      std::make_tuple(plain("iInfo", &JobStuff::fInfo), plain("iParams", &JobStuff::fParams),
                      plain("iServiceName", &JobStuff::fServiceName),
                      simple<kEveryUse | kFromChildren>("iPriority", &JobStuff::fPriority));
};

// ---- list entries

BaseConstruct* JexListEntryMaker::jobStuff() { return new JobStuff(std::make_unique<std::vector<BaseConstruct*>>()); }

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

JobStuff& JobStuff::operator=(const JobStuff& other) { return assignRecord(*this, other); }

bool JobStuff::operator==(const JobStuff& other) const { return sameMembers(*this, other); }

void JobStuff::encode(DOM_Element& parent) { encodeRecord(*this, parent); }

void JobStuff::decode(DOM_Element element) { decodeRecord(*this, element); }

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
