// Internal: the list replies read straight into plain values.
//
// A list reply carries its list as a small document in the CDATA section of
// its member. These readers parse that document with the library's closed
// parser and walk it once, reading each entry's members by the wire names of
// the record classes' member tables into the plain values, without making
// record objects. They read what the record classes read: a member is the
// first element of its name below its record, an integer or a flag its
// text or the text of its "iValue" element, a date its text form, the job
// name and the profile name their Base64 form; an entry that refers to a
// multi-reference element is read from that element.
#ifndef JEX_CLIENT_INTERNAL_FASTLISTS_H
#define JEX_CLIENT_INTERNAL_FASTLISTS_H

#include <string>
#include <vector>

#include "jex/client/Values.h"
#include "jex/dom/DOM.h"

namespace jex::detail {

// Each takes the reply's list member (a null handle reads as no entries).
// Names: entries "string" of the list "com.zarq.jex.utils.NameList".
std::vector<std::string> readNameList(const DOM_Element& member);
// Identifiers: entries of the class itemTag ("JobID", "MessageID").
std::vector<std::string> readIdList(const DOM_Element& member, const char* itemTag);
std::vector<JobInfo> readJobInfoList(const DOM_Element& member);
// The one pass readJobInfoList tries first, over the list document's text:
// false for a document beyond the form the broker writes (every member of
// every job once, in table order, in the plain form of ListStream.h), which
// is then read through the parser.
bool readPlainJobInfoList(const char* text, std::size_t n, std::vector<JobInfo>& jobs);
// readJobInfoList without the pass: always through the parser.
std::vector<JobInfo> readJobInfoListParsed(const DOM_Element& member);
std::vector<UserInfo> readUserInfoList(const DOM_Element& member);
std::vector<Profile> readProfileList(const DOM_Element& member);
// The one profile of a GetProfile reply's "profileAsString".
Profile readProfile(const DOM_Element& member);

}  // namespace jex::detail

#endif
