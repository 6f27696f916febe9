// The replies of the decoding benchmarks, as a broker sends them, and their
// decoding through the library as a call does it.
//
// List replies: for each entry class of kListEntryKinds, the reply of its
// list operation holding N entries (the list document inside the member's
// CDATA section, then the result). The entries are written by the library's
// own encoder from the samples of JobSamples.h, so a new record class needs
// one row and a fillSample overload.
//
// Record replies: the reply of GetJobInfo, whose one JobInfo record holds,
// besides its members, many extra member elements (before its members, so
// that every lookup of a member passes them) or many attributes (before its
// "s:id", so that the reference lookup passes them): the figures of decoding
// time linear in the number of siblings and attributes.
#ifndef JEX_BENCH_LISTREPLIES_H
#define JEX_BENCH_LISTREPLIES_H

#include <cstddef>
#include <string>

namespace jexbench {

struct ListReply {
  std::string body;   // the reply body (UTF-8), as the HTTP exchange returns it
  std::string cdata;  // the list document of its CDATA section (UTF-8)
};

struct ListEntryKind {
  const char* className;  // the element class name of the entries (the class created)
  const char* method;     // the list operation answered
  const char* member;     // the reply member holding the list
  const char* itemTag;    // the entries' tag name the operation gives
  ListReply (*make)(int entries);
  // Decodes the reply of n entries and compares every entry with the record
  // it was written from.
  bool (*check)(const std::string& body, int entries);
};

extern const ListEntryKind kListEntryKinds[];
extern const int kListEntryKindCount;
const ListEntryKind* findListEntryKind(const char* className);

// Decodes a ListJobsInfo reply as jex::Session::jobs() does after the HTTP
// exchange (its bytes parsed, checked for a fault, the list read straight
// into jex::JobInfo values, the result read); returns their number (0 for a
// fault). checkClientDecode compares every value with the record it was
// written from, converted.
std::size_t decodeThroughClient(const std::string& body);
bool checkClientDecode(const std::string& body, int entries);

// A ListJobs reply whose n JobID entries each refer ("s:href") to a
// multi-reference element after the list body instead of holding their
// members in place.
ListReply referenceListReply(int n);
const ListEntryKind& referenceListKind();

// Decodes the reply body as the list operation's call does after the HTTP
// exchange (its bytes parsed, checked for a fault, the list member decoded
// into a vector of new entries, the result read, the message released),
// then frees the entries as its caller does; returns their number (0 for a
// fault).
std::size_t decodeThroughLibrary(const std::string& body, const ListEntryKind& kind);

// The GetJobInfo reply of the record of jobSample(0) with that many extra
// member elements and extra attributes.
std::string recordReply(int extraMembers, int extraAttributes);
// Decodes it as GetJobInfo's call does; true when the record read equals
// the one written.
bool decodeRecordThroughLibrary(const std::string& body);

// A plain parse of the bytes with the XML library (pugixml at its defaults);
// returns the number of elements named name it holds, so the document is
// walked once.
std::size_t plainParse(const std::string& bytes, const char* name);

}  // namespace jexbench

#endif
