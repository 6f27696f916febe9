// The list replies of the list-decoding benchmark: for each entry class of
// kListEntryKinds, a reply of a list operation holding N entries, as a
// broker sends it (the list document inside the member's CDATA section).
// Entries are written by the library's own encoder from one sample object,
// so a new record class needs one row and, for realistic content, a
// fillSample overload.
#ifndef JEX_BENCH_LISTREPLIES_H
#define JEX_BENCH_LISTREPLIES_H

#include <cstddef>
#include <string>

namespace jexbench {

// The reply member holding the list, and the method of the reply.
constexpr const char* kListMethod = "ListEntries";
constexpr const char* kListMember = "entriesAsString";

struct ListReply {
  std::string body;   // the reply body (UTF-8), as the HTTP exchange returns it
  std::string cdata;  // the list document of its CDATA section (UTF-8)
};

struct ListEntryKind {
  const char* className;                // the element class name of the entries
  ListReply (*make)(const char* className, int entries);
};

extern const ListEntryKind kListEntryKinds[];
extern const int kListEntryKindCount;
const ListEntryKind* findListEntryKind(const char* className);

// A reply whose n JobID entries each refer ("s:href") to a multi-reference
// element after the list body instead of holding their members in place.
ListReply referenceListReply(int n);

// Decodes the reply body as a list operation does after the HTTP exchange
// (its bytes parsed, checked for a fault, the list member decoded into a
// vector of new entries, the result read, the reply's text made for the
// logging hook) and frees the entries; returns their number.
std::size_t decodeThroughLibrary(const std::string& body, const char* className);

// A plain parse of the bytes with the XML library's DOM parser (namespace
// processing on, everything else at its defaults); returns the number of
// elements named name it holds, so the document is walked once.
std::size_t plainParse(const std::string& bytes, const char* name);

}  // namespace jexbench

#endif
