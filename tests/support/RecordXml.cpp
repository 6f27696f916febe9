/*
 * Builds and reads the small documents the record tests work on: RequestFrame nests a request
 * element in a body and writes the whole body, while the free functions parse reply text and pick
 * elements and text out.
 */
#include "support/RecordXml.h"

#include "jex/soap/ReplyParser.h"
#include "support/XmlFixture.h"

namespace jextest {

RequestFrame::RequestFrame() {
  doc = makeDocument("s:Body", &body);
  request = doc.createElement(DOMString("req"));
  body.appendChild(request);
}

std::string RequestFrame::xml() const { return writeXml(body); }

DOM_Document parseReply(const std::string& text) {
  return jex::detail::parseXmlBytes(text.data(), text.size(), "test reply");
}

DOM_Element firstElement(const DOM_Document& doc, const char* name) {
  return doc.getFirstElementByTagName(DOMString(name));
}

std::string firstChildText(const DOM_Element& element) { return element.getFirstChild().getNodeValue().transcode(); }

}  // namespace jextest
