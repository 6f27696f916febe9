/*
 * Wraps the library's document creation, parser and writer for tests, and builds a request frame
 * whose values are encoded into request and read back as text through xml().
 */
#include "support/XmlFixture.h"

#include "jex/dom/internal/XmlParser.h"
#include "jex/dom/internal/XmlWriter.h"
#include "jex/value/BaseConstruct.h"

namespace jextest {

void XmlTest::SetUpTestSuite() {}
void XmlTest::TearDownTestSuite() {}

DOM_Document makeDocument(const char* rootName, DOM_Element* root) {
  DOM_Document doc = DOM_Document::createDocument();
  DOM_Element r = doc.createElement(DOMString(rootName));
  doc.appendChild(r);
  // root may be null when the caller needs just the document.
  if (root) *root = r;
  return doc;
}

std::string writeXml(const DOM_Node& node) {
  std::string out;
  jex::detail::writeNode(out, node);
  return out;
}

RequestFrame::RequestFrame() {
  // Reset before any value is encoded, so that the numbers in the expected text do not depend on
  // which tests ran earlier.
  BaseConstruct::resetSID();
  doc = makeDocument("s:Body", &body);
  request = doc.createElement(DOMString("req"));
  body.appendChild(request);
}

std::string RequestFrame::xml() const { return writeXml(body); }

DOM_Document parseReply(const std::string& text) { return jex::detail::parseXmlBytes(text.data(), text.size()); }

DOM_Element firstElement(const DOM_Document& doc, const char* name) {
  return doc.getFirstElementByTagName(DOMString(name));
}

std::string firstChildText(const DOM_Element& element) { return element.getFirstChild().getNodeValue().transcode(); }

}  // namespace jextest
