// The two paths of a list document, side by side: a list member decoded as
// a list operation decodes it, once with the one pass allowed and once
// through the parser alone, each described by what it gives the caller.
#ifndef JEX_TESTS_SUPPORT_LISTPATHS_H
#define JEX_TESTS_SUPPORT_LISTPATHS_H

#include <cstddef>
#include <string>

#include "jex/dom/DOM_Element.h"

namespace jextest {

// What one decode gave: whether it raised (and what), how many entries it
// made, the entries as the library writes them again (every member, null
// or not), and whether the one pass read the list.
struct ListOutcome {
  bool raised = false;
  std::string error;
  std::size_t entries = 0;
  std::string written;
  bool streamed = false;

  bool sameResult(const ListOutcome& other) const {
    return raised == other.raised && entries == other.entries && written == other.written;
  }
};

// Decodes member (a reply member holding a list document) into entries of
// the element class className, with the one pass allowed or not. The clock
// is fixed for the decode and the writing, so that dates that take "the
// current time" read the same on both paths.
ListOutcome decodeListMember(const DOM_Element& member, const char* className, bool passAllowed);

// A reply member holding text (UTF-8) as one CDATA section, in a new document.
DOM_Element listMember(const std::string& text);

}  // namespace jextest

#endif
