#include "jex/value/BaseConstruct.h"

#include <cstdio>
#include <cstring>

#include <xercesc/dom/DOM.hpp>

#include "jex/dom/DocHolder.h"

int BaseConstruct::sReferenceCounter = 0;
bool BaseConstruct::sInVector = false;

namespace jex::detail {

void copyCut(char* target, std::size_t size, const char* text) {
  if (size == 0) return;
  if (text == nullptr) text = "";
  std::size_t n = ::strnlen(text, size - 1);
  std::memcpy(target, text, n);
  target[n] = '\0';
}

DOM_Element appendTextElement(DOM_Element& parent, const char* name, const DOMString& text) {
  DOM_Document doc = parent.getOwnerDocument();
  DOM_Element e = doc.createElement(DOMString(name));
  e.appendChild(doc.createTextNode(text));
  parent.appendChild(e);
  return e;
}

}  // namespace jex::detail

BaseConstruct::BaseConstruct() : fNull(false) { fTagName[0] = '\0'; }

BaseConstruct::BaseConstruct(const BaseConstruct& other) : fNull(other.fNull) {
  std::memcpy(fTagName, other.fTagName, sizeof fTagName);
}

const BaseConstruct& BaseConstruct::operator=(const BaseConstruct& other) {
  fNull = other.fNull;
  return *this;
}

void BaseConstruct::setTagName(const char* name) { jex::detail::copyTagName(fTagName, name); }

void BaseConstruct::getTagName(char* buffer) const { std::memcpy(buffer, fTagName, std::strlen(fTagName) + 1); }

void BaseConstruct::incrementSID() { ++sReferenceCounter; }
void BaseConstruct::resetSID() { sReferenceCounter = 0; }
void BaseConstruct::getSID(char* buffer) { std::sprintf(buffer, "sid%d", sReferenceCounter); }
void BaseConstruct::getHrefSID(char* buffer) { std::sprintf(buffer, "#sid%d", sReferenceCounter); }
void BaseConstruct::setIsInVector(bool inVector) { sInVector = inVector; }
bool BaseConstruct::getIsInVector() { return sInVector; }

DOM_Element BaseConstruct::genericEncode(const char* name, const char* type, DOM_Element& parent) {
  if (sInVector && fNull) return parent;
  DOM_Document doc = parent.getOwnerDocument();
  DOM_Element member = doc.createElement(DOMString(name));
  parent.appendChild(member);
  if (fNull) {
    member.setAttribute(DOMString(u"xsi:null"), DOMString(u"1"));
    return member;
  }
  if (sInVector) return member;
  incrementSID();
  char ref[32];
  getHrefSID(ref);
  member.setAttribute(DOMString(u"s:href"), DOMString(ref));
  DOM_Element multiRef = doc.createElement(DOMString(type));
  multiRef.setAttribute(DOMString(u"xmlns:ns3"),
                        DOMString(u"urn:develop-com:javaclass:com.zarq.jex.utils"));
  getSID(ref);
  multiRef.setAttribute(DOMString(u"s:id"), DOMString(ref));
  DOM_Node grandParent = parent.getParentNode();
  grandParent.appendChild(multiRef);
  return multiRef;
}

void BaseConstruct::genericDecode(const char* type, DOM_Element& e) {
  static const DOMString kNull(u"xsi:null");
  static const DOMString kHref(u"s:href");
  static const DOMString kId(u"s:id");
  if (e.isNull()) return;
  if (e.hasAttribute(kNull)) {
    if (e.getAttribute(kNull).equals("1")) fNull = true;
    return;
  }
  if (!e.hasAttribute(kHref)) return;
  const std::u16string href = e.getAttribute(kHref).units();
  std::size_t at = href.find(u"sid");
  if (at == std::u16string::npos) return;
  const std::u16string wanted = href.substr(at);
  const DOMString typeName(type);
  DOM_Document doc = e.getOwnerDocument();
  XERCES_CPP_NAMESPACE::DOMNode* root = doc.impl();
  for (XERCES_CPP_NAMESPACE::DOMNode* n = root->getFirstChild(); n != nullptr;
       n = jex::detail::nextInTree(n, root)) {
    if (n->getNodeType() != XERCES_CPP_NAMESPACE::DOMNode::ELEMENT_NODE ||
        !XERCES_CPP_NAMESPACE::XMLString::equals(n->getNodeName(), typeName.rawBuffer()))
      continue;
    auto* el = static_cast<XERCES_CPP_NAMESPACE::DOMElement*>(n);
    const XERCES_CPP_NAMESPACE::DOMAttr* id = el->getAttributeNode(kId.rawBuffer());
    if (id != nullptr && wanted == id->getValue()) {
      e = DOM_Element(e.holder(), n);
      return;
    }
  }
}

void BaseConstruct::decodeMember(DOM_Element& e, const char* name, BaseConstruct& m) {
  DOM_Element found = e.getFirstElementByTagName(DOMString(name));
  if (found.isNull())
    m.setNull(true);
  else
    m.decode(found);
}
