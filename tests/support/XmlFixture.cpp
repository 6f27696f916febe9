#include "support/XmlFixture.h"

#include <xercesc/util/PlatformUtils.hpp>

#include "jex/soap/XmlWriter.h"

namespace jextest {

void XmlTest::SetUpTestSuite() { XERCES_CPP_NAMESPACE::XMLPlatformUtils::Initialize(); }
void XmlTest::TearDownTestSuite() { XERCES_CPP_NAMESPACE::XMLPlatformUtils::Terminate(); }

DOM_Document makeDocument(const char* rootName, DOM_Element* root) {
  DOM_Document doc = DOM_Document::createDocument();
  DOM_Element r = doc.createElement(DOMString(rootName));
  doc.appendChild(r);
  if (root) *root = r;
  return doc;
}

std::string writeXml(const DOM_Node& node) {
  std::string out;
  jex::detail::writeNode(out, node);
  return out;
}

}  // namespace jextest
