// The parser of broker replies and of the CDATA documents of lists.
//
// A reply is untrusted input and a SOAP message carries no document type
// declaration, so the parser is namespace-aware and otherwise closed: it
// refuses any DOCTYPE before its internal subset is read, loads no DTD,
// resolves no external entity, opens no file or URL, validates nothing,
// limits entity expansion, and refuses elements nested deeper than
// kMaxNestingDepth (no reply comes near it; the XML library's namespace
// lookups grow with the depth, so deeper nesting would cost time that grows
// with the square of the reply's size). The bytes are always read as UTF-8 (they are
// produced as UTF-8 by the caller, whatever the text's declaration says).
// Failures raise the XML library's SAXParseException (or
// jex::detail::DoctypeRefused for a DOCTYPE, jex::detail::NestingTooDeep for
// too deep a nesting).
#ifndef JEX_SOAP_REPLYPARSER_H
#define JEX_SOAP_REPLYPARSER_H

#include <cstddef>
#include <stdexcept>

#include "jex/dom/DOM.h"

namespace jex::detail {

struct DoctypeRefused : std::runtime_error {
  DoctypeRefused() : std::runtime_error("document type declaration refused") {}
};

constexpr int kMaxNestingDepth = 256;

struct NestingTooDeep : std::runtime_error {
  NestingTooDeep() : std::runtime_error("elements nested too deep") {}
};

// Parses size bytes of UTF-8 XML; systemId names the source in errors.
// Parses reuse one parser kept for the process (it holds one reference on
// the XML platform layer until the process ends); a parse on another thread
// while it is busy uses a parser of its own, and a document over 64 KiB is
// read by a parser that is freed after it, so no large buffers stay behind.
DOM_Document parseXmlBytes(const char* bytes, std::size_t size, const char* systemId);

}  // namespace jex::detail

#endif
