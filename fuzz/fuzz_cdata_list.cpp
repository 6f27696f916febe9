// Fuzz target: the CDATA-wrapped list documents of list replies.
//
// The input (UTF-8 bytes) is the text of the CDATA section of a reply
// member. For every element class name of the list-entry table, a vector
// whose tag and class name are that name decodes the member, as a list
// operation does, and its entries are freed under the table's freeing name
// (so a table row that frees less than it creates shows as a leak).
#include <vector>

#include "FuzzTarget.h"
#include "jex/JexClientLib.h"
#include "jex/value/internal/ListEntries.h"

int fuzzOne(const std::uint8_t* data, std::size_t size) {
  jexfuzz::runInput("cdata list", [&] {
    DOM_Document doc = DOM_Document::createDocument();
    DOM_Element member = doc.createElement(DOMString("UsersAsString"));
    doc.appendChild(member);
    member.appendChild(doc.createCDATASection(DOMString::fromUTF8(reinterpret_cast<const char*>(data), size)));

    for (const auto& names : jex::detail::listEntryClasses()) {
      jexfuzz::runInput(names.createdAs, [&] {
        jexfuzz::OwnedOut entries(names.freedAs);
        JexVector list(entries.get());
        list.setTagName(names.createdAs);
        list.setClassName(names.createdAs);
        list.decode(member);
      });
    }
  });
  return 0;
}
