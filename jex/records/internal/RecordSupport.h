// Internal helpers for the record classes: writing a member under its
// element name (through the member's own setTagName, which for texts and
// scalars is not the base's) and reading a record's members.
#ifndef JEX_RECORDS_INTERNAL_RECORDSUPPORT_H
#define JEX_RECORDS_INTERNAL_RECORDSUPPORT_H

#include "jex/value/JexScalars.h"
#include "jex/value/JexString.h"

namespace jex::detail {

// Names the member and lets it write itself into the record's element.
template <class M>
void encodeMember(M& member, const char* name, DOM_Element& into) {
  member.setTagName(name);
  member.encode(into);
}

// The same for a JexInteger or JexBoolean member written in the simple form
// (the request is one-shot, so it is made right before each encode).
inline void encodeSimpleMember(JexInteger& member, const char* name, DOM_Element& into) {
  member.setTagName(name);
  member.setSimpleInteger(true);
  member.encode(into);
}

inline void encodeSimpleMember(JexBoolean& member, const char* name, DOM_Element& into) {
  member.setTagName(name);
  member.setSimpleBoolean(true);
  member.encode(into);
}

// Writes the Base64 form of a text under name; the member keeps its text.
void encodeBase64Member(const JexString& member, const char* name, DOM_Element& into);

// Reads a Base64-coded text from the first descendant of from named name,
// as decodeMember finds it, into member as plain text, as if the member were
// replaced by a new text: an element without children gives the empty text,
// one with text its decoded form, both not null; a missing element gives the
// empty text marked null. The text the member held before is plain and is
// never decoded.
void decodeBase64Member(const DOM_Element& from, const char* name, JexString& member);
// The same for the member's element found without a tree: its text, n bytes
// of UTF-8, or null for an element without children.
void readBase64Text(JexString& member, const char* utf8, std::size_t n);

}  // namespace jex::detail

#endif
