// The record classes of list entries: which object a list creates for an
// entry of a given element class name, and how an entry is destroyed, by the
// name its creator used and by the name a caller passes to deleteOUTVector.
// The table is registered with the value layer's lists (ListEntryInternal.h)
// by every source file that includes a record header (ListEntryClasses.h);
// the text row ("string", "JexString") is the value layer's own.
//
// Entries are created by the library as objects of exactly the class of
// their row, so destroying them as that class is sound although the classes
// have no virtual destructor.
#include <iterator>

#include "jex/records/BatchRecords.h"
#include "jex/records/ConnectionRecords.h"
#include "jex/records/Identifiers.h"
#include "jex/records/JobRecords.h"
#include "jex/records/ListEntryClasses.h"
#include "jex/records/MessagingRecords.h"
#include "jex/records/ParameterModel.h"
#include "jex/records/ParameterType.h"
#include "jex/records/ServiceRecords.h"
#include "jex/records/internal/ListEntryMaker.h"
#include "jex/records/internal/StreamedMembers.h"
#include "jex/value/JexList.h"
#include "jex/value/internal/ListEntries.h"

#pragma GCC diagnostic ignored "-Wdelete-non-virtual-dtor"

namespace jex::detail {
namespace {

template <class T>
BaseConstruct* create() {
  return new T();
}

template <class T>
void destroy(BaseConstruct* entry) {
  delete static_cast<T*>(entry);
}

// Records that carry a list of entries they do not own: the entries are
// destroyed first (empty ones skipped), then the record, which frees the
// element vector it works on when a list created it.
template <class Record, class Entry, class List, const List& (Record::*entries)() const>
void destroyWithEntries(BaseConstruct* entry) {
  Record* record = static_cast<Record*>(entry);
  for (BaseConstruct* e : ((record->*entries)()).getVector()) delete static_cast<Entry*>(e);
  delete record;
}

template <class T>
constexpr ListEntryClass row(const char* name, BaseConstruct* (*make)(), void (*free)(BaseConstruct*)) {
  return {name, name, &typeid(T), make, free};
}

template <class T>
constexpr ListEntryClass plainRow(const char* name) {
  return row<T>(name, create<T>, destroy<T>);
}

template <class T>
bool readStreamed(BaseConstruct& entry, ListStream& stream, std::string_view name) {
  return readStreamedBody(static_cast<T&>(entry), stream, name);
}

// A class whose entries the one pass over a list document reads
// (StreamedMembers.h).
template <class T>
constexpr ListEntryClass streamedRow(const char* name) {
  return {name, name, &typeid(T), create<T>, destroy<T>, readStreamed<T>};
}

// Constant data: in place before any static initialisation registers it.
constexpr ListEntryClass kClasses[] = {
    streamedRow<JobID>("JobID"),
    streamedRow<MessageID>("MessageID"),
    streamedRow<UserInfo>("UserInfo"),
    streamedRow<MessageInfo>("MessageInfo"),
    streamedRow<ParameterType>("ParameterType"),
    plainRow<Parameter>("Parameter"),
    // Records over a new element vector of their own, freed with the entries
    // they read into it.
    row<ServiceInfo>("ServiceInfo", JexListEntryMaker::serviceInfo,
                     destroyWithEntries<ServiceInfo, ParameterType, JexList, &ServiceInfo::getRequiredParameterTypes>),
    row<Profile>("Profile", JexListEntryMaker::profile,
                 destroyWithEntries<Profile, Parameter, ParameterList, &Profile::getParameters>),
    streamedRow<JobInfo>("JobInfo"),
    row<JobStuff>("JobStuff", JexListEntryMaker::jobStuff,
                  destroyWithEntries<JobStuff, Parameter, JobParameterList, &JobStuff::getParams>),
};

constexpr ListEntryTable kTable = {kClasses, std::size(kClasses)};

}  // namespace

}  // namespace jex::detail

JexRecordListEntries::JexRecordListEntries() { jex::detail::registerListEntryClasses(&jex::detail::kTable); }
