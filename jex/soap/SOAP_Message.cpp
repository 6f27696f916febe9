#include "jex/soap/SOAP_Message.h"

#include <cstdarg>
#include <string>
#include <vector>

#include <xercesc/dom/DOM.hpp>

#include "jex/port/CodePage.h"
#include "jex/soap/ReplyParser.h"
#include "jex/soap/XmlWriter.h"

SOAP_Message::SOAP_Message() = default;
SOAP_Message::SOAP_Message(const SOAP_Message& other) = default;
SOAP_Message& SOAP_Message::operator=(const SOAP_Message& other) = default;
SOAP_Message::~SOAP_Message() = default;

DOMString SOAP_Message::Encode(const char* methodName, int count, ...) {
  std::vector<BaseConstruct*> args;
  va_list ap;
  va_start(ap, count);
  for (int i = 0; i < count; ++i) args.push_back(va_arg(ap, BaseConstruct*));
  va_end(ap);

  const std::string method = methodName ? methodName : "";
  fRequestName = DOMString(("ns2:" + method + "Request").c_str());
  fResponseName = DOMString(("ns2:" + method + "Response").c_str());
  try {
    fDocument = DOM_Document::createDocument();
    DOM_Element root = fDocument.createElement(DOMString(u"s:Envelope"));
    fDocument.appendChild(root);
    root.setAttribute(DOMString(u"xmlns:xsi"), DOMString(u"http://www.w3.org/1999/XMLSchema/instance"));
    root.setAttribute(DOMString(u"xmlns:ns2"), DOMString(u"urn:schemas-zarq-com:jexbroker"));
    root.setAttribute(DOMString(u"xmlns:s"), DOMString(u"urn:schemas-xmlsoap-org:soap.v1"));
    DOM_Element body = fDocument.createElement(DOMString(u"s:Body"));
    root.appendChild(body);
    fRequestElement = fDocument.createElement(fRequestName);
    body.appendChild(fRequestElement);
    for (BaseConstruct* arg : args)
      if (arg != nullptr) arg->encode(fRequestElement);
    std::string text;
    jex::detail::writeNode(text, fDocument);
    BaseConstruct::resetSID();
    return DOMString(text.data(), text.size());
  } catch (...) {
    BaseConstruct::resetSID();
    fRequestElement = DOM_Element();
    fDocument = DOM_Document();
    throw;
  }
}

void SOAP_Message::genericDecode(DOMString text) {
  std::string bytes = text.toUTF8();
  fDocument = jex::detail::parseXmlBytes(bytes.data(), bytes.size(), "Response");
}

namespace jex::detail {

void decodeReplyBytes(SOAP_Message& message, const char* bytes, std::size_t n) {
  if (isWellFormedUtf8(bytes, n))
    message.GetDOM_Document() = parseXmlBytes(bytes, n, "Response");
  else
    message.genericDecode(DOMString::fromUTF8(bytes, n));
}

}  // namespace jex::detail

DOM_Element SOAP_Message::GetElement(const char* name) {
  DOM_Element response = fDocument.getFirstElementByTagName(fResponseName);
  if (response.isNull()) return DOM_Element();
  DOM_Element member = response.getFirstElementByTagName(DOMString(name));
  if (member.isNull() || member.getParentNode() != response) return DOM_Element();
  return member;
}

void SOAP_Message::decode(const char* name, BaseConstruct* receiver) {
  if (receiver != nullptr) receiver->decode(GetElement(name));
}

const JexResult& SOAP_Message::GetJexResult() {
  DOM_Element result = fDocument.getFirstElementByTagName(DOMString(u"jexresult"));
  if (result.isNull()) return JexResult::errUnknown;
  const std::u16string href = result.getAttribute(DOMString(u"s:href")).units();
  std::size_t begin = href.find_first_not_of(u'#');
  if (begin == std::u16string::npos) return JexResult::errUnknown;
  std::size_t end = href.find(u'#', begin);
  const std::u16string refId = href.substr(begin, end == std::u16string::npos ? end : end - begin);

  DOM_Element value = fDocument.getFirstElementByTagName(DOMString(u"ns2:JexResult"));
  if (value.isNull()) return JexResult::errUnknown;
  const std::u16string id = value.getAttribute(DOMString(u"s:id")).units();
  if (id.compare(0, refId.size(), refId) != 0) return JexResult::errUnknown;

  DOM_Element resultString = value.getFirstElementByTagName(DOMString(u"resultString"));
  DOM_Node text = resultString.getFirstChild();
  if (text.isNull() || text.impl()->getNodeValue() == nullptr) return JexResult::errUnknown;
  return JexResult::makeFromString(text.getNodeValue().transcode().c_str());
}

bool SOAP_Message::bCheckFault() {
  DOM_Element fault = fDocument.getFirstElementByTagName(DOMString(u"s:Fault"));
  if (fault.isNull()) return false;
  static const char16_t* const kNames[4] = {u"faultcode", u"faultstring", u"runcode", u"detail"};
  void (Fault::*const kSetters[4])(const char*) = {&Fault::vSetFaultCode, &Fault::vSetFaultString,
                                                   &Fault::vSetFaultRunCode, &Fault::vSetFaultDetail};
  for (int i = 0; i < 4; ++i) {
    DOM_Element field = fault.getFirstElementByTagName(DOMString(kNames[i]));
    DOM_Node first = field.getFirstChild();
    if (!first.isNull() && first.getNodeType() == DOM_Node::TEXT_NODE)
      (fFault.*kSetters[i])(first.getNodeValue().transcode().c_str());
  }
  return true;
}
