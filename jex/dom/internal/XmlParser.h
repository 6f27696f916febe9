// The parser of broker replies and of the CDATA documents of lists.
//
// A reply is untrusted input and a SOAP message carries no document type
// declaration, so the parser is closed: it refuses any DOCTYPE, any reference
// to an entity other than the five predefined ones and character references,
// and elements nested deeper than kMaxNestingDepth; it opens no file or URL
// and validates nothing. Names are checked as namespaces require: a prefix
// must be declared where it is used, and an element carries each attribute
// once. The bytes are always read as UTF-8 (the caller hands them over as
// UTF-8, whatever the text's declaration says). All work is linear in the
// size of the text, whatever it holds.
//
// The document it returns is read-only (modifying it raises
// NO_MODIFICATION_ALLOWED_ERR) and indexed for lookups. Failures raise
// XmlParseError (DoctypeRefused for a document type declaration,
// NestingTooDeep for too deep a nesting, both derived from it).
#ifndef JEX_DOM_INTERNAL_XMLPARSER_H
#define JEX_DOM_INTERNAL_XMLPARSER_H

#include <cstddef>
#include <stdexcept>
#include <string>

#include "jex/dom/DOM.h"

namespace jex::detail {

struct XmlParseError : std::runtime_error {
  explicit XmlParseError(const std::string& what) : std::runtime_error(what) {}
};

struct DoctypeRefused : XmlParseError {
  DoctypeRefused() : XmlParseError("document type declaration refused") {}
};

constexpr int kMaxNestingDepth = 256;

struct NestingTooDeep : XmlParseError {
  NestingTooDeep() : XmlParseError("elements nested deeper than 256 levels") {}
};

// Parses size bytes of UTF-8 XML into a new document. Documents parsed on
// different threads share nothing.
DOM_Document parseXmlBytes(const char* bytes, std::size_t size);
// The same for a text the document takes over and is parsed in place (no
// copy of it is made).
DOM_Document parseXmlBuffer(std::string&& bytes);

}  // namespace jex::detail

#endif
