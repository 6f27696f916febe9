// Makes the record classes known to the lists of the value layer, which
// create entries of them when a list is read and free them by class name
// (JexList::deleteOUTVector), but never name a record class themselves.
//
// Every source file that includes this header (every record header does)
// holds one small object whose construction registers the record table
// (records/ListClassTable.cpp) ahead of the file's own static objects. So
// the table is in place before any code of such a file runs, whether the
// library is linked statically or loaded as a shared object, and a linker
// cannot leave the table out of a program that uses a record class: the
// object's constructor lives in the table's own file. Registering is
// idempotent and costs one store.
#ifndef JEX_RECORDS_LISTENTRYCLASSES_H
#define JEX_RECORDS_LISTENTRYCLASSES_H

#include "jex/JexExport.h"

// Registers the record table when constructed (see above).
class JEX_API JexRecordListEntries {
 public:
  // Registers the table of record classes with the value layer.
  JexRecordListEntries();
};

// The object of each including file that registers the record table.
static const JexRecordListEntries kJexRecordListEntries;

#endif
