// Test helpers for records written into and read from documents: a request
// frame as an envelope has it (a body holding a request element, so that
// multi-reference elements land in the body after the request), a parser for
// reply texts, and access to the CDATA text of a list member.
#ifndef JEX_TESTS_SUPPORT_RECORDXML_H
#define JEX_TESTS_SUPPORT_RECORDXML_H

#include <string>

#include "jex/dom/DOM.h"

namespace jextest {

// "s:Body" holding "req"; values are encoded into request.
struct RequestFrame {
  RequestFrame();
  // The body and everything in it, as written by the library's writer.
  std::string xml() const;

  DOM_Document doc;
  DOM_Element body;
  DOM_Element request;
};

// Parses a reply text with the library's hardened parser. The root should
// declare the prefixes it uses; kReplyNamespaces holds the usual three.
DOM_Document parseReply(const std::string& text);
constexpr const char* kReplyNamespaces =
    "xmlns:s=\"urn:schemas-xmlsoap-org:soap.v1\" xmlns:ns2=\"urn:schemas-zarq-com:jexbroker\" "
    "xmlns:xsi=\"http://www.w3.org/1999/XMLSchema/instance\"";

// The first element named name in the document (a null handle when none).
DOM_Element firstElement(const DOM_Document& doc, const char* name);

// The text of the first child node of element (the CDATA section of a list
// member), as local text.
std::string firstChildText(const DOM_Element& element);

}  // namespace jextest

#endif
