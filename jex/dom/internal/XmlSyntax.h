// The well-formedness check of the reply parser, over the raw bytes.
//
// One pass over the text, before any tree is built, applies the grammar of
// XML 1.0 (fifth edition) and the name rules of Namespaces in XML 1.0: the
// byte-order mark and the XML declaration, element and attribute names as
// qualified names of name characters, quoted attribute values without "<",
// references (only the five predefined entities, character references to
// XML characters), "]]>" outside CDATA sections, comments without "--",
// processing-instruction targets (no colon, not "xml" in any case), start
// and end tags that match, and nothing but comments, processing
// instructions and blanks beside the one document element. The bytes must
// be UTF-8 without overlong forms or surrogates, and a declared encoding
// must be UTF-8.
//
// What it adds to the grammar or leaves out of it, on purpose:
//  - a document type declaration, wherever it stands, raises DoctypeRefused;
//  - elements nested deeper than kMaxNestingDepth raise NestingTooDeep;
//  - an encoding other than UTF-8 raises EncodingRefused;
//  - raw characters XML does not allow (the C0 controls but NUL, U+FFFE,
//    U+FFFF) are accepted in text, CDATA sections and attribute values,
//    since a peer whose writer copies them as they are sends them so. They
//    are refused in names, comments, processing instructions and markup, and
//    as character references; NUL is refused everywhere.
//
// The checks that need the declared namespaces (bound prefixes, reserved
// prefixes and names, attributes unique by namespace and local name) are the
// tree walk's in XmlParser.cpp. Work is linear in the size of the text.
#ifndef JEX_DOM_INTERNAL_XMLSYNTAX_H
#define JEX_DOM_INTERNAL_XMLSYNTAX_H

#include <cstddef>

namespace jex::detail {

// Raises XmlParseError (or one of its kinds) at the first fault. Returns
// the number of markup starts ("<" of tags, comments, processing
// instructions and CDATA sections).
std::size_t checkXmlSyntax(const char* text, std::size_t size);

}  // namespace jex::detail

#endif
