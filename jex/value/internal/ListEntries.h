// Internal: the classes a list can create entries of, and how entries are
// destroyed.
//
// A list reading its entries creates one new object per entry element, of
// the class its element class name selects; an OUT vector's entries are
// freed by the class name the caller gives. The value layer knows one such
// class itself, JexString (created as "string", freed as "JexString"). The
// record classes belong to a later layer, which the value layer never names:
// that layer registers a table of its classes here (jex/records/
// ListEntryClasses.h does so before the static objects of every source file
// that includes a record header), and the lookups below search the built-in
// row first, then the registered table.
//
// Entries are created as objects of exactly the class of their row, so
// destroying them as that class is sound although the classes have no
// virtual destructor.
#ifndef JEX_VALUE_INTERNAL_LISTENTRIES_H
#define JEX_VALUE_INTERNAL_LISTENTRIES_H

#include <cstddef>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "jex/value/BaseConstruct.h"

namespace jex::detail {

class ListStream;

// One class of list entries.
struct ListEntryClass {
  const char* createdAs;       // the element class name that creates the class
  const char* freedAs;         // the class name deleteOUTVector frees it under
  const std::type_info* type;  // the class itself
  BaseConstruct* (*make)();    // a new default object of the class
  void (*free)(BaseConstruct*);
  // Reads an entry of the class from a list document in the plain form,
  // right after its start tag (not one that closes itself) up to and with
  // its end tag, named name; false when the entry goes beyond that form
  // (ListStream.h). Null for a class that is read from the tree only.
  bool (*readStreamed)(BaseConstruct& entry, ListStream& stream, std::string_view name) = nullptr;
};

// A table of rows, and the table itself, constant data that lives as long as
// the process.
struct ListEntryTable {
  const ListEntryClass* rows;
  std::size_t count;
};

// Registers the table of a later layer. The value layer holds one such
// table; registering it again changes nothing, and a different table
// replaces it. Safe to call during static initialisation (the registry is
// constant-initialised) and from any thread.
void registerListEntryClasses(const ListEntryTable* table);

// The row by element class name, by the name deleteOUTVector takes, or by
// an entry's own class (its dynamic type); null when no row matches.
const ListEntryClass* listEntryClassCreatedAs(const char* className);
const ListEntryClass* listEntryClassFreedAs(const char* className);
const ListEntryClass* listEntryClassOf(const BaseConstruct& entry);

// A new entry of the row's class, made to be decoded into (its dates wait
// for their fields).
BaseConstruct* newListEntry(const ListEntryClass& row);
// The same for the class that element class name selects; null for a class
// no row names.
BaseConstruct* createListEntry(const char* className);
// Destroys an entry created under that element class name; false (and the
// entry left alone) for an unknown class.
bool destroyCreatedEntry(const char* className, BaseConstruct* entry);
// Destroys an entry under the class name a caller passes to deleteOUTVector
// (which names texts "JexString"); false for an unknown class.
bool destroyListEntry(const char* className, BaseConstruct* entry);

// The names of every row, the built-in one first (for tools that walk every
// list class, such as the fuzz targets and benchmarks).
struct ListEntryClassNames {
  const char* createdAs;
  const char* freedAs;
};
std::vector<ListEntryClassNames> listEntryClasses();

}  // namespace jex::detail

#endif
