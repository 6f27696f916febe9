// Test fixture helpers: keeps the XML platform layer up for tests that build
// or parse documents without a BrokerProxy, and small document utilities.
#ifndef JEX_TESTS_SUPPORT_XMLFIXTURE_H
#define JEX_TESTS_SUPPORT_XMLFIXTURE_H

#include <string>

#include <gtest/gtest.h>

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

}  // namespace jextest

#endif
