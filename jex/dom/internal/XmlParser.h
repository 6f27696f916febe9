// The parser of broker replies and of the CDATA documents of lists.
//
// It gives the verdict of XML 1.0 (fifth edition) and Namespaces in XML 1.0
// on every text, and the tree of an accepted text is theirs (names, merged
// text, comments, processing instructions, all line ends normalised),
// except where it refuses or tolerates on purpose:
//  - refused: any document type declaration (DoctypeRefused), elements
//    nested deeper than kMaxNestingDepth (NestingTooDeep), a declared
//    encoding other than UTF-8 (EncodingRefused). A reply is untrusted input
//    and a SOAP message carries no document type declaration, so the parser
//    is closed: it resolves the five predefined entities and character
//    references only, opens no file or URL and validates nothing.
//  - tolerated: raw characters that XML does not allow (the C0 controls
//    other than NUL, U+FFFE, U+FFFF) in text, CDATA sections and attribute
//    values are kept as they are, because a peer whose writer copies them
//    sends them so. Elsewhere, and as character references, they are
//    refused.
// The grammar is checked over the raw bytes first (internal/XmlSyntax.h),
// the same for both entry points; the namespace rules (prefixes declared
// where used and never undeclared, the reserved prefixes xml and xmlns and
// their names, each attribute once by qualified name and once by namespace
// and local name) are checked on the tree. The bytes are always UTF-8
// (callers make them so). All work is linear in the size of the text,
// whatever it holds.
//
// The document it returns is read-only (modifying it raises
// NO_MODIFICATION_ALLOWED_ERR) and indexed for lookups. Failures raise
// XmlParseError, "<what> at byte <offset>", or one of the kinds above,
// derived from it.
#ifndef JEX_DOM_INTERNAL_XMLPARSER_H
#define JEX_DOM_INTERNAL_XMLPARSER_H

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include "jex/dom/DOM.h"

namespace jex::detail {

struct XmlParseError : std::runtime_error {
  explicit XmlParseError(const std::string& what) : std::runtime_error(what) {}
};

struct DoctypeRefused : XmlParseError {
  DoctypeRefused() : XmlParseError("document type declaration refused") {}
};

struct EncodingRefused : XmlParseError {
  explicit EncodingRefused(const std::string& name)
      : XmlParseError("encoding " + name + " refused: only UTF-8 is read") {}
};

constexpr int kMaxNestingDepth = 256;

struct NestingTooDeep : XmlParseError {
  NestingTooDeep() : XmlParseError("elements nested deeper than 256 levels") {}
};

// Whether XML allows the code point as a character.
bool isXmlChar(unsigned long c);
// Writes c (at most U+10FFFF) as UTF-8 at w; returns the position after it.
char* putUtf8(char* w, unsigned long c);
// The code point of a character reference from the text between "&#" and
// ";" ("x41", "65"); false when the text is malformed or names no XML
// character.
bool characterReferenceCode(std::string_view digits, unsigned long& code);

// Parses size bytes of UTF-8 XML into a new document. Documents parsed on
// different threads share nothing.
DOM_Document parseXmlBytes(const char* bytes, std::size_t size);
// The same for a text the document takes over and is parsed in place (no
// copy of it is made).
DOM_Document parseXmlBuffer(std::string&& bytes);

}  // namespace jex::detail

#endif
