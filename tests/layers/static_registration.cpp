// A program linked with the library's static archive that names no record
// class and calls no record code: it only includes a record header, as any
// program using records does. The list-entry table of the record layer must
// still be linked in and registered, or a list could not create the entries
// of a reply. Exits with 0 when every record row is known to the lists.
#include <cstdio>
#include <cstring>

#include "jex/records/Identifiers.h"
#include "jex/value/internal/ListEntries.h"

int main() {
  const char* const kRecordClasses[] = {"JobID",     "MessageID",   "UserInfo", "MessageInfo", "ParameterType",
                                        "Parameter", "ServiceInfo", "Profile",  "JobInfo",     "JobStuff"};
  int missing = 0;
  for (const char* name : kRecordClasses) {
    BaseConstruct* entry = jex::detail::createListEntry(name);
    if (entry == nullptr || !jex::detail::destroyCreatedEntry(name, entry)) {
      std::printf("no list entries of class %s\n", name);
      ++missing;
    }
  }
  std::printf(missing == 0 ? "record list entries registered\n" : "record list entries missing\n");
  return missing == 0 ? 0 : 1;
}
