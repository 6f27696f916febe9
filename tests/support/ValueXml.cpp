/*
 * Sets up a small body-and-request document for encoding tests, with the reference numbering reset
 * so that expected numbers do not depend on earlier tests, and wraps the library's parser and
 * element lookup.
 */
#include "support/ValueXml.h"

#include "jex/soap/ReplyParser.h"
#include "jex/value/BaseConstruct.h"
#include "support/XmlFixture.h"

namespace jextest {

EncodeTarget::EncodeTarget() {
  BaseConstruct::resetSID();
  doc = makeDocument("s:Body", &body);
  request = doc.createElement(DOMString("req"));
  body.appendChild(request);
}

std::string EncodeTarget::xml() const { return writeXml(body); }

DOM_Document parseText(const std::string& text) {
  return jex::detail::parseXmlBytes(text.data(), text.size(), "test");
}

DOM_Element firstElement(const DOM_Document& doc, const char* name) {
  return doc.getFirstElementByTagName(DOMString(name));
}

}  // namespace jextest
