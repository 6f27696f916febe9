// Test fixture helpers: keeps the XML platform layer up for tests that build
// or parse documents without a BrokerProxy, and small document utilities.
#ifndef JEX_TESTS_SUPPORT_XMLFIXTURE_H
#define JEX_TESTS_SUPPORT_XMLFIXTURE_H

#include <gtest/gtest.h>

#include <string>

#include "jex/dom/DOM.h"

namespace jextest {

class XmlTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
};

// A new document holding one root element of the given name.
DOM_Document makeDocument(const char* rootName, DOM_Element* root);
// The document (or node) written by the library's writer, as local text.
std::string writeXml(const DOM_Node& node);

// A request-like frame to encode values into: a document whose root is the
// body ("s:Body") holding a request element "req", as in an envelope, so
// multi-reference elements land in the body. Starts the numbering afresh.
struct RequestFrame {
  RequestFrame();
  // The body and everything in it, as written by the library's writer.
  std::string xml() const;

  DOM_Document doc;
  DOM_Element body;
  DOM_Element request;
};

// Parses text with the library's hardened reply parser.
DOM_Document parseReply(const std::string& text);
// The namespace declarations of a broker reply, for test documents.
constexpr const char* kReplyNamespaces =
    "xmlns:s=\"urn:schemas-xmlsoap-org:soap.v1\" xmlns:ns2=\"urn:schemas-zarq-com:jexbroker\" "
    "xmlns:xsi=\"http://www.w3.org/1999/XMLSchema/instance\"";
DOM_Element firstElement(const DOM_Document& doc, const char* name);
std::string firstChildText(const DOM_Element& element);

}  // namespace jextest

#endif
