// Helpers for tests that write values into a document or read them from a
// text: a body element holding one request element (so that multi-reference
// elements land beside the request, as in an envelope), and parsing a text
// with the library's reply parser.
#ifndef JEX_TESTS_SUPPORT_VALUEXML_H
#define JEX_TESTS_SUPPORT_VALUEXML_H

#include <string>

#include "jex/dom/DOM.h"

namespace jextest {

// <s:Body><req/></s:Body>; values are encoded into request. Starts the
// reference numbering afresh.
struct EncodeTarget {
  EncodeTarget();
  // The body and everything below it, as written by the library's writer.
  std::string xml() const;

  DOM_Document doc;
  DOM_Element body;
  DOM_Element request;
};

// Parses UTF-8 XML text (throws on malformed text).
DOM_Document parseText(const std::string& text);
// The first element of the document with that qualified name (null handle
// when there is none).
DOM_Element firstElement(const DOM_Document& doc, const char* name);

}  // namespace jextest

#endif
