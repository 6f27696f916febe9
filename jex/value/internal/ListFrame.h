// Internal: the frame in which lists and list-carrying records travel, and
// the recursion scope that tells the outermost list from the ones inside it.
#ifndef JEX_VALUE_INTERNAL_LISTFRAME_H
#define JEX_VALUE_INTERNAL_LISTFRAME_H

#include <functional>

#include "jex/value/JexList.h"

namespace jex::detail {

// The package prefix of every class element and entry name.
constexpr const char* kPackagePrefix = "com.zarq.jex.utils.";

// Raises the recursion count for a scope; lowers it again on every exit.
class RecurScope {
 public:
  RecurScope() { JexList::incrementRecurCount(); }
  ~RecurScope() { JexList::decrementRecurCount(); }
  RecurScope(const RecurScope&) = delete;
  RecurScope& operator=(const RecurScope&) = delete;
};

// The frame of a value that travels as a list (a vector or a list-carrying
// record): its element under parent, named by record's tag name and
// null-marked for a null record; otherwise the class element, which
// writeMembers fills with the in-vector flag raised, wrapped as CDATA when it
// is the outermost list of the message. The flag is lowered on every exit of
// the outermost one.
void encodeListFrame(BaseConstruct& record, JexList& list, const char* classElementName, DOM_Element& parent,
                     const std::function<void(DOM_Element&)>& writeMembers);
// The class element read from element, or a null handle when nothing is to be
// read (a null handle given, a null-marked element, which marks record null,
// or no class element in the text).
DOM_Element openListFrame(BaseConstruct& record, JexList& list, const char* classElementName,
                          const DOM_Element& element);
// Asks the processor to fetch what writing an entry will read, a few
// entries before its turn, so that a long list does not wait on memory
// entry by entry: with deep false the entry's own storage, with deep true
// (one turn later) the storage its members point at. It reads the entry at
// most and changes nothing.
using EntryFetch = void (*)(const BaseConstruct& entry, bool deep);
// Writes the list's entries as JexList::encode does, under an element named
// tagName, with fetch (when not null) called ahead of the entries.
void writeListEntries(JexList& list, const char* tagName, DOM_Element& parent, EntryFetch fetch);
// The list's entries, of element class entryClass, as the "iList" member of
// the class element, written and read.
void encodeListEntries(JexList& list, const char* entryClass, DOM_Element& classElement, EntryFetch fetch = nullptr);
void decodeListEntries(JexList& list, const char* entryClass, const DOM_Element& classElement);

}  // namespace jex::detail

#endif
