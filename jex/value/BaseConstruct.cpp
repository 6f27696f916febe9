#include "jex/value/BaseConstruct.h"

#include <cstdio>
#include <cstring>
#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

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

bool readNullMark(BaseConstruct& value, const DOM_Element& element) {
  static const DOMString kNull(u"xsi:null");
  if (!element.hasAttribute(kNull)) return false;
  if (element.getAttribute(kNull).equals("1")) value.setNull(true);
  return true;
}

// The element is appended before it gets its text: the XML library checks an
// appended node that has children against all the parent's ancestors.
DOM_Element appendTextElement(DOM_Element& parent, const char* name, const DOMString& text) {
  DOM_Element e = appendNewElement(parent, name);
  e.appendChild(e.getOwnerDocument().createTextNode(text));
  return e;
}

DOM_Element appendTextElement(DOM_Element& parent, const char* name, const char* text) {
  DOM_Element e = appendNewElement(parent, name);
  appendLocalText(e, text);
  return e;
}

// ---- The reference index of list decoding

struct ReferenceIndexScope::Index {
  XERCES_CPP_NAMESPACE::DOMNode* document = nullptr;
  bool built = false;
  // Key: the element's qualified name, a NUL, its "s:id" value.
  std::unordered_map<std::u16string, XERCES_CPP_NAMESPACE::DOMNode*> byNameAndId;

  // The document in order, built when a member search grows too long
  // (entries nested in one another): each node's position and the position
  // of its last descendant, and the elements of each name in order.
  bool numbered = false;
  std::unordered_map<const XERCES_CPP_NAMESPACE::DOMNode*, std::pair<std::size_t, std::size_t>> span;
  std::unordered_map<std::u16string, std::vector<std::pair<std::size_t, XERCES_CPP_NAMESPACE::DOMNode*>>> byName;
};

namespace {

ReferenceIndexScope::Index* sActiveIndex = nullptr;

const XMLCh kIdAttribute[] = {u's', u':', u'i', u'd', 0};

std::u16string indexKey(const XMLCh* name, const XMLCh* id) {
  std::u16string key(name);
  key.push_back(u'\0');
  key += id;
  return key;
}

}  // namespace

ReferenceIndexScope::ReferenceIndexScope(const DOM_Node& anyNodeOfDocument) : fPrevious(sActiveIndex) {
  XERCES_CPP_NAMESPACE::DOMNode* doc = documentOf(anyNodeOfDocument.impl());
  if (doc == nullptr || (sActiveIndex != nullptr && sActiveIndex->document == doc)) return;  // reuse the outer one
  fOwn = new Index;
  fOwn->document = doc;
  sActiveIndex = fOwn;
}

ReferenceIndexScope::~ReferenceIndexScope() {
  if (fOwn == nullptr) return;
  sActiveIndex = fPrevious;
  delete fOwn;
}

namespace {

// The first element of the document (in document order) named type whose
// "s:id" equals wanted; through the active index when it covers the document.
XERCES_CPP_NAMESPACE::DOMNode* findMultiReference(XERCES_CPP_NAMESPACE::DOMNode* doc, const XMLCh* type,
                                                  const std::u16string& wanted) {
  using XERCES_CPP_NAMESPACE::DOMElement;
  using XERCES_CPP_NAMESPACE::DOMNode;
  ReferenceIndexScope::Index* index = sActiveIndex;
  if (index != nullptr && index->document == doc) {
    if (!index->built) {
      for (DOMNode* n = doc->getFirstChild(); n != nullptr; n = nextInTree(n, doc)) {
        if (n->getNodeType() != DOMNode::ELEMENT_NODE) continue;
        const XERCES_CPP_NAMESPACE::DOMAttr* id = static_cast<DOMElement*>(n)->getAttributeNode(kIdAttribute);
        if (id != nullptr) index->byNameAndId.emplace(indexKey(n->getNodeName(), id->getValue()), n);
      }
      index->built = true;
    }
    auto it = index->byNameAndId.find(indexKey(type, wanted.c_str()));
    return it == index->byNameAndId.end() ? nullptr : it->second;
  }
  for (DOMNode* n = doc->getFirstChild(); n != nullptr; n = nextInTree(n, doc)) {
    if (n->getNodeType() != DOMNode::ELEMENT_NODE || !XERCES_CPP_NAMESPACE::XMLString::equals(n->getNodeName(), type))
      continue;
    const XERCES_CPP_NAMESPACE::DOMAttr* id = static_cast<DOMElement*>(n)->getAttributeNode(kIdAttribute);
    if (id != nullptr && wanted == id->getValue()) return n;
  }
  return nullptr;
}

// Nodes a member search visits before it asks for the document's order.
// Searches from entries that lie side by side stay far below it; searches
// from entries nested in one another would cover the document again and
// again.
constexpr std::size_t kPlainSearchBudget = 1024;

void numberDocument(ReferenceIndexScope::Index& index) {
  using XERCES_CPP_NAMESPACE::DOMNode;
  DOMNode* doc = index.document;
  std::vector<DOMNode*> order;
  for (DOMNode* n = doc->getFirstChild(); n != nullptr; n = nextInTree(n, doc)) order.push_back(n);
  // A node's last descendant is the node before the next node that is not
  // below it: walk backwards keeping, per node, the end of its subtree.
  index.span.reserve(order.size() + 1);
  for (std::size_t i = order.size(); i-- > 0;) {
    DOMNode* n = order[i];
    std::size_t end = i;
    if (DOMNode* last = n->getLastChild()) end = index.span.at(last).second;
    index.span.emplace(n, std::make_pair(i, end));
  }
  index.span.emplace(doc, std::make_pair(std::size_t(0), order.empty() ? 0 : order.size() - 1));
  for (std::size_t i = 0; i < order.size(); ++i)
    if (order[i]->getNodeType() == DOMNode::ELEMENT_NODE)
      index.byName[std::u16string(order[i]->getNodeName())].emplace_back(i, order[i]);
  index.numbered = true;
}

// The first descendant element of root named name, in document order.
XERCES_CPP_NAMESPACE::DOMNode* firstDescendant(XERCES_CPP_NAMESPACE::DOMNode* root, const XMLCh* name) {
  using XERCES_CPP_NAMESPACE::DOMNode;
  ReferenceIndexScope::Index* index = sActiveIndex;
  const bool indexed = index != nullptr && index->document == documentOf(root);
  if (!indexed || !index->numbered) {
    std::size_t visited = 0;
    for (DOMNode* n = root->getFirstChild(); n != nullptr; n = nextInTree(n, root)) {
      if (n->getNodeType() == DOMNode::ELEMENT_NODE && XERCES_CPP_NAMESPACE::XMLString::equals(n->getNodeName(), name))
        return n;
      if (indexed && ++visited > kPlainSearchBudget) break;
    }
    if (!indexed || visited <= kPlainSearchBudget) return nullptr;
    numberDocument(*index);
  }
  auto span = index->span.find(root);
  auto named = index->byName.find(std::u16string(name));
  if (span == index->span.end() || named == index->byName.end()) return nullptr;
  const auto& elements = named->second;
  auto it = std::upper_bound(elements.begin(), elements.end(), span->second.first,
                             [](std::size_t pos, const std::pair<std::size_t, DOMNode*>& e) { return pos < e.first; });
  return it != elements.end() && it->first <= span->second.second ? it->second : nullptr;
}

}  // namespace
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
  DOM_Element member = jex::detail::appendNewElement(parent, name);
  if (fNull) {
    jex::detail::setLocalAttribute(member, u"xsi:null", "1");
    return member;
  }
  if (sInVector) return member;
  incrementSID();
  char ref[32];
  getHrefSID(ref);
  jex::detail::setLocalAttribute(member, u"s:href", ref);
  DOM_Document doc = parent.getOwnerDocument();
  DOM_Element multiRef = doc.createElement(DOMString(type));
  jex::detail::setLocalAttribute(multiRef, u"xmlns:ns3", "urn:develop-com:javaclass:com.zarq.jex.utils");
  getSID(ref);
  jex::detail::setLocalAttribute(multiRef, u"s:id", ref);
  DOM_Node grandParent = parent.getParentNode();
  grandParent.appendChild(multiRef);
  return multiRef;
}

void BaseConstruct::genericDecode(const char* type, DOM_Element& e) {
  static const DOMString kHref(u"s:href");
  if (e.isNull() || jex::detail::readNullMark(*this, e)) return;
  if (!e.hasAttribute(kHref)) return;
  const std::u16string href = e.getAttribute(kHref).units();
  std::size_t at = href.find(u"sid");
  if (at == std::u16string::npos) return;
  const std::u16string wanted = href.substr(at);
  const DOMString typeName(type);
  DOM_Document doc = e.getOwnerDocument();
  if (XERCES_CPP_NAMESPACE::DOMNode* match = jex::detail::findMultiReference(doc.impl(), typeName.rawBuffer(), wanted))
    e = DOM_Element(e.holder(), match);
}

void BaseConstruct::decodeMember(DOM_Element& e, const char* name, BaseConstruct& m) {
  DOM_Element found;
  if (!e.isNull()) found = DOM_Element(e.holder(), jex::detail::firstDescendant(e.impl(), DOMString(name).rawBuffer()));
  if (found.isNull())
    m.setNull(true);
  else
    m.decode(found);
}
