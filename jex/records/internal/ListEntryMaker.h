// Internal: the records a list creates for its entries that work on a new
// element vector of their own (which they then own): ServiceInfo, Profile
// and JobStuff.
#ifndef JEX_RECORDS_INTERNAL_LISTENTRYMAKER_H
#define JEX_RECORDS_INTERNAL_LISTENTRYMAKER_H

#include "jex/value/BaseConstruct.h"

struct JexListEntryMaker {
  static BaseConstruct* serviceInfo();
  static BaseConstruct* profile();
  static BaseConstruct* jobStuff();
};

#endif
