// The classes of list entries: which object a list creates for an entry of
// a given element class name, and how an entry is destroyed, by the name
// its creator used and by the name a caller passes to deleteOUTVector.
//
// Entries are created by the library as objects of exactly the class of
// their row, so destroying them as that class is sound although the classes
// have no virtual destructor.
#include <cstring>

#include "jex/records/BatchRecords.h"
#include "jex/records/ConnectionRecords.h"
#include "jex/records/Identifiers.h"
#include "jex/records/JobRecords.h"
#include "jex/records/MessagingRecords.h"
#include "jex/records/ParameterModel.h"
#include "jex/records/ParameterType.h"
#include "jex/records/ServiceRecords.h"
#include "jex/value/JexList.h"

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

struct ListClass {
  const char* createdAs;  // the element class name that creates the class
  const char* freedAs;    // the class name deleteOUTVector frees it under
  BaseConstruct* (*make)();
  void (*free)(BaseConstruct*);
};

const ListClass kClasses[] = {
    {"JobID", "JobID", create<JobID>, destroy<JobID>},

    {"string", "JexString", create<JexString>, destroy<JexString>},

    {"MessageID", "MessageID", create<MessageID>, destroy<MessageID>},

    {"UserInfo", "UserInfo", create<UserInfo>, destroy<UserInfo>},

    {"MessageInfo", "MessageInfo", create<MessageInfo>, destroy<MessageInfo>},

    {"ParameterType", "ParameterType", create<ParameterType>, destroy<ParameterType>},

    {"Parameter", "Parameter", create<Parameter>, destroy<Parameter>},

    {"ServiceInfo", "ServiceInfo", [] { return static_cast<BaseConstruct*>(newServiceInfoEntry()); },
     destroyWithEntries<ServiceInfo, ParameterType, JexList, &ServiceInfo::getRequiredParameterTypes>},

    {"Profile", "Profile", [] { return static_cast<BaseConstruct*>(newProfileEntry()); },
     destroyWithEntries<Profile, Parameter, ParameterList, &Profile::getParameters>},

    {"JobInfo", "JobInfo", create<JobInfo>, destroy<JobInfo>},

    // A record over a new element vector it owns; freed with its parameters.
    {"JobStuff", "JobStuff", newJobStuffEntry,
     destroyWithEntries<JobStuff, Parameter, JobParameterList, &JobStuff::getParams>},
};

const ListClass* byCreatedName(const char* name) {
  for (const ListClass& c : kClasses)
    if (std::strcmp(c.createdAs, name) == 0) return &c;
  return nullptr;
}

const ListClass* byFreedName(const char* name) {
  for (const ListClass& c : kClasses)
    if (std::strcmp(c.freedAs, name) == 0) return &c;
  return nullptr;
}

}  // namespace

// An entry is created to be decoded into: its dates wait for their fields.
BaseConstruct* createListEntry(const char* className) {
  const ListClass* c = byCreatedName(className);
  if (c == nullptr) return nullptr;
  DatesDecodedLater later;
  return c->make();
}

bool destroyCreatedEntry(const char* className, BaseConstruct* entry) {
  const ListClass* c = byCreatedName(className);
  if (c == nullptr) return false;
  c->free(entry);
  return true;
}

bool destroyListEntry(const char* className, BaseConstruct* entry) {
  const ListClass* c = byFreedName(className);
  if (c == nullptr) return false;
  c->free(entry);
  return true;
}

std::vector<ListEntryClassNames> listEntryClasses() {
  std::vector<ListEntryClassNames> names;
  for (const ListClass& c : kClasses) names.push_back({c.createdAs, c.freedAs});
  return names;
}

}  // namespace jex::detail
