/*
 * Turns a method name and its arguments into request text, and later reads faults, out-values and
 * the result code from the reply. Request and reply share one document handle: encoding fills it,
 * and parsing the reply puts the new tree in its place. Encoding also records the response
 * element's name, which member lookup needs later, so decoding out-values depends on an earlier
 * Encode on the same message. Fault and result lookup work on the document alone. Namespace
 * helpers let the envelope and its fault be recognised under any prefix.
 */
#include "jex/soap/SOAP_Message.h"

#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "jex/dom/internal/Document.h"
#include "jex/dom/internal/XmlParser.h"
#include "jex/dom/internal/XmlWriter.h"
#include "jex/port/internal/CodePage.h"
#include "jex/soap/internal/Reply.h"

SOAP_Message::SOAP_Message() = default;
SOAP_Message::SOAP_Message(const SOAP_Message& other) = default;
SOAP_Message& SOAP_Message::operator=(const SOAP_Message& other) = default;
SOAP_Message::~SOAP_Message() = default;

// The compiler checks nothing past count: the caller must pass at least count arguments, each with
// the exact type BaseConstruct*. A pointer to a derived class has to be converted first, because
// va_arg reads it back without adjusting it.
DOMString SOAP_Message::Encode(const char* methodName, int count, ...) {
  std::vector<BaseConstruct*> args;
  va_list ap;
  va_start(ap, count);
  for (int i = 0; i < count; ++i) args.push_back(va_arg(ap, BaseConstruct*));
  va_end(ap);
  return Encode(methodName, args);
}

DOMString SOAP_Message::Encode(const char* methodName, const std::vector<BaseConstruct*>& args) {
  const std::string method = methodName ? methodName : "";
  // For the method "Heartbeat" these become "ns2:HeartbeatRequest" and "ns2:HeartbeatResponse".
  // The response name is not used here; GetElement searches the reply for it. A null method name
  // counts as empty.
  fRequestName = DOMString(("ns2:" + method + "Request").c_str());
  fResponseName = DOMString(("ns2:" + method + "Response").c_str());
  try {
    fDocument = DOM_Document::createDocument();
    DOM_Element root = jex::detail::appendNewElement(fDocument, "s:Envelope");
    jex::detail::setLocalAttribute(root, "xmlns:xsi", "http://www.w3.org/1999/XMLSchema/instance");
    jex::detail::setLocalAttribute(root, "xmlns:ns2", "urn:schemas-zarq-com:jexbroker");
    jex::detail::setLocalAttribute(root, "xmlns:s", "urn:schemas-xmlsoap-org:soap.v1");
    DOM_Element body = jex::detail::appendNewElement(root, "s:Body");
    fRequestElement = jex::detail::appendNewElement(body, ("ns2:" + method + "Request").c_str());
    // Null arguments are skipped and leave no element in the request; the others append themselves
    // in the vector's order.
    for (BaseConstruct* arg : args)
      if (arg != nullptr) arg->encode(fRequestElement);
    std::string text;
    jex::detail::writeNodeUtf8(text, fDocument);
    BaseConstruct::resetSID();
    return JexDomAccess::writtenUtf8(std::move(text));
  } catch (...) {
    // An argument or the writer may throw halfway, so the counter is reset on this path too.
    // Dropping both handles keeps a half-built request from being searched as if it were a reply;
    // the two names set above stay.
    BaseConstruct::resetSID();
    fRequestElement = DOM_Element();
    fDocument = DOM_Document();
    throw;
  }
}

// The document is replaced only once parsing has succeeded. If the parser throws, the previous
// document, normally the request, is still in place.
void SOAP_Message::genericDecode(DOMString text) {
  fDocument = jex::detail::parseXmlBytes(text.rawBuffer(), text.length());
}

namespace jex::detail {

void decodeReplyBytes(SOAP_Message& message, const char* bytes, std::size_t n) {
  if (isWellFormedUtf8(bytes, n)) {
    // Well-formed input is parsed straight from the caller's bytes; a repaired copy is made only
    // when the check fails.
    message.GetDOM_Document() = parseXmlBytes(bytes, n);
  } else {
    const std::string sane = sanitizedUtf8(bytes, n);
    message.GetDOM_Document() = parseXmlBytes(sane.data(), sane.size());
  }
}

// Takes over the caller's string when it is well formed, so the check has to come before the move.
// Malformed bytes are only read, to make the repaired text.
void decodeReplyBytes(SOAP_Message& message, std::string&& bytes) {
  if (isWellFormedUtf8(bytes.data(), bytes.size()))
    message.GetDOM_Document() = parseXmlBuffer(std::move(bytes));
  else
    message.GetDOM_Document() = parseXmlBuffer(sanitizedUtf8(bytes.data(), bytes.size()));
}

}  // namespace jex::detail

namespace jex::detail {
namespace {

// The namespace name of an element's qualified name, from the declarations on
// it and its ancestors; "" when there is none.
std::string namespaceOf(const DOM_Element& element) {
  const std::string name = element.getNodeName().utf8();
  const std::size_t colon = name.find(':');
  const std::string declaration = colon == std::string::npos ? "xmlns" : "xmlns:" + name.substr(0, colon);
  // Starts at the element itself, so the nearest declaration wins over one further out. For
  // "s:Body" it looks for "xmlns:s" on Body, then on Envelope, and stops at the document node,
  // which is no element.
  for (DOM_Node n = element; !n.isNull() && n.isElement(); n = n.getParentNode())
    if (const char* uri = attributeValue(n, declaration.c_str())) return uri;
  return "";
}

// The local part of an element's qualified name.
std::string localNameOf(const DOM_Node& element) {
  const std::string name = element.getNodeName().utf8();
  const std::size_t colon = name.find(':');
  return colon == std::string::npos ? name : name.substr(colon + 1);
}

// The first child element of parent with the local name in the broker's
// envelope namespace, whatever its prefix; a null handle when there is none.
// (Looked for among the document's and the envelope's children: a few.)
DOM_Element envelopeChild(const DOM_Node& parent, const char* local) {
  // Accepting a null parent lets lookups be nested: without an Envelope, the search for Body
  // simply gives null as well.
  if (parent.isNull()) return DOM_Element();
  for (DOM_Node n = parent.getFirstChild(); !n.isNull(); n = n.getNextSibling())
    if (n.isElement() && localNameOf(n) == local && namespaceOf(n.asElement()) == kEnvelopeNamespace)
      return n.asElement();
  return DOM_Element();
}

// The envelope's fault, by namespace and local name: the first entry of the
// body under whatever prefix, or else the first "s:Fault" anywhere (where
// the broker's own replies put it); a null handle when there is none.
DOM_Element envelopeFault(const DOM_Document& document) {
  const DOM_Element body = envelopeChild(envelopeChild(document, "Envelope"), "Body");
  // Text such as line breaks may come before the first entry, so nodes that are not elements are
  // passed over.
  DOM_Node first = body.isNull() ? DOM_Node() : body.getFirstChild();
  while (!first.isNull() && !first.isElement()) first = first.getNextSibling();
  if (!first.isNull() && localNameOf(first) == "Fault" && namespaceOf(first.asElement()) == kEnvelopeNamespace)
    return first.asElement();
  const DOM_Element named = firstElementNamed(document, "s:Fault");
  // The prefix alone proves nothing: an "s:Fault" whose "s" is bound to another namespace is not
  // taken as a fault.
  if (!named.isNull() && namespaceOf(named) == kEnvelopeNamespace) return named;
  return DOM_Element();
}

}  // namespace

void checkEnvelopeNamespace(const SOAP_Message& message) {
  const DOM_Element root = const_cast<SOAP_Message&>(message).GetDOM_Document().getDocumentElement();
  // A document without a root, or with a root of another local name, passes without an exception;
  // only an Envelope in a foreign namespace, or in none, is refused here.
  if (root.isNull() || localNameOf(root) != "Envelope") return;
  const std::string uri = namespaceOf(root);
  if (uri != kEnvelopeNamespace)
    throw ReplyRefused("envelope namespace " + (uri.empty() ? std::string("(none)") : uri) + " is not the broker's");
}

}  // namespace jex::detail

DOM_Element SOAP_Message::GetElement(const char* name) {
  DOM_Element response = jex::detail::firstElementNamed(fDocument, fResponseName.rawBuffer());
  if (response.isNull()) return DOM_Element();
  std::string buffer;
  DOM_Element member = jex::detail::firstElementNamed(response, jex::detail::asUtf8(name, buffer));
  // The search goes through all descendants of the response, so the parent check is what rejects a
  // same-named element nested inside another member.
  if (member.isNull() || member.getParentNode() != response) return DOM_Element();
  return member;
}

void SOAP_Message::decode(const char* name, BaseConstruct* receiver) {
  if (receiver != nullptr) receiver->decode(GetElement(name));
}

const JexResult& SOAP_Message::GetJexResult() { return jex::detail::readJexResult(*this, nullptr); }

namespace jex::detail {

// Every failure returns errUnknown and, when why is given, stores the reason there. On success why
// is left untouched, so the caller should pass it in empty.
const JexResult& readJexResult(SOAP_Message& message, std::string* why) {
  auto missing = [why](const char* what) -> const JexResult& {
    if (why != nullptr) *why = what;
    return JexResult::errUnknown;
  };
  const DOM_Document& document = message.GetDOM_Document();
  DOM_Element result = firstElementNamed(document, "jexresult");
  if (result.isNull()) return missing("the reply holds no \"jexresult\"");
  const char* hrefValue = attributeValue(result, "s:href");
  const std::string href = hrefValue ? hrefValue : "";
  std::size_t begin = href.find_first_not_of('#');
  if (begin == std::string::npos) return missing("the reply's \"jexresult\" refers to nothing");
  std::size_t end = href.find('#', begin);
  // Cuts out the text between '#' signs: "#sid1" gives begin 1, no end, and "sid1". When no second
  // '#' follows, npos makes substr run to the end.
  const std::string refId = href.substr(begin, end == std::string::npos ? end : end - begin);

  DOM_Element value = firstElementNamed(document, "ns2:JexResult");
  if (value.isNull()) return missing("the reply holds no \"ns2:JexResult\"");
  const char* idValue = attributeValue(value, "s:id");
  const std::string id = idValue ? idValue : "";
  // The id has to begin with refId. A missing "s:id" leaves id empty and fails, since refId holds
  // at least one character.
  if (id.compare(0, refId.size(), refId) != 0)
    return missing("the reply's \"ns2:JexResult\" is not the one \"jexresult\" refers to");

  DOM_Element resultString = firstElementNamed(value, "resultString");
  const char* text = firstChildValue(resultString);
  if (text == nullptr) return missing("the reply's result has no \"resultString\" text");
  const std::string local = utf8ToLocalText(text, std::strlen(text));
  const JexResult& code = JexResult::makeFromString(local.c_str());
  // errUnknown can also be what the broker really sent. Comparing the texts tells that case, which
  // gives no reason, from a text that matched no known code.
  if (why != nullptr && &code == &JexResult::errUnknown && local != static_cast<const char*>(code.getJexResult()))
    *why = "the reply's result \"" + std::string(text).substr(0, 80) + "\" is not a known result code";
  return code;
}

}  // namespace jex::detail

bool SOAP_Message::bCheckFault() {
  // The fault is a child of the body, both of the envelope's namespace under
  // whatever prefix the peer gave it.
  DOM_Element fault = jex::detail::envelopeFault(fDocument);
  if (fault.isNull()) return false;
  static const char* const kNames[4] = {"faultcode", "faultstring", "runcode", "detail"};
  void (Fault::*const kSetters[4])(const char*) = {&Fault::vSetFaultCode, &Fault::vSetFaultString,
                                                   &Fault::vSetFaultRunCode, &Fault::vSetFaultDetail};
  // The two tables are paired by index, so their order must stay the same: "runcode" at 2 goes to
  // vSetFaultRunCode. A field that is absent or does not start with text calls no setter, and
  // fFault keeps what it held.
  for (int i = 0; i < 4; ++i) {
    DOM_Element field = jex::detail::firstElementNamed(fault, kNames[i]);
    DOM_Node first = field.getFirstChild();
    if (!first.isNull() && first.getNodeType() == DOM_Node::TEXT_NODE)
      (fFault.*kSetters[i])(first.getNodeValue().transcode().c_str());
  }
  return true;
}
