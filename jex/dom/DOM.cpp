// The DOM handle layer over the XML library's pointer-based DOM.
#include "jex/dom/DOM.h"

#include <xercesc/dom/DOM.hpp>
#include <xercesc/util/XercesVersion.hpp>
#include <xercesc/dom/impl/DOMDocumentImpl.hpp>
#include <xercesc/dom/impl/DOMElementImpl.hpp>
#include <xercesc/dom/impl/DOMTextImpl.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include "jex/dom/DocHolder.h"

#include <cstring>
#include <mutex>
#include <string>

#include "jex/port/CodePage.h"

XERCES_CPP_NAMESPACE_USE
using jex::detail::DocHolder;

namespace jex::detail {

namespace {
// Constant-initialised and trivially destroyed, so it also serves the
// references given back while static objects are destroyed at exit.
std::mutex gPlatformLock;
}  // namespace

void initializePlatform() {
  std::lock_guard<std::mutex> lock(gPlatformLock);
  XMLPlatformUtils::Initialize();
}

void terminatePlatform() {
  std::lock_guard<std::mutex> lock(gPlatformLock);
  XMLPlatformUtils::Terminate();
}

DocHolder::DocHolder(XERCES_CPP_NAMESPACE::DOMDocument* d) : doc(d) {
  // Counted: when the layer is already up this only raises its count.
  initializePlatform();
}

DocHolder::~DocHolder() {
  if (doc != nullptr) doc->release();
  terminatePlatform();
}

DOMNode* firstElementByName(DOMNode* root, const XMLCh* name) {
  if (root == nullptr) return nullptr;
  for (DOMNode* n = root->getFirstChild(); n != nullptr; n = nextInTree(n, root)) {
    if (n->getNodeType() == DOMNode::ELEMENT_NODE && XMLString::equals(n->getNodeName(), name))
      return n;
  }
  return nullptr;
}

}  // namespace jex::detail

namespace {

// Runs f, turning the XML library's DOM exceptions into DOM_DOMException.
template <typename F>
auto guarded(F&& f) -> decltype(f()) {
  try {
    return f();
  } catch (const DOMException& e) {
    throw DOM_DOMException(static_cast<short>(e.code));
  }
}

// Local text as UTF-16 units in a reused buffer; valid until the buffer is
// used again.
const XMLCh* localUnits(std::u16string& buffer, const char* text) {
  const std::size_t n = text ? std::strlen(text) : 0;
  buffer.resize(n);
  for (std::size_t i = 0; i < n; ++i) buffer[i] = jex::detail::macRomanToUnicode(static_cast<unsigned char>(text[i]));
  return buffer.c_str();
}

thread_local std::u16string tNameUnits;
thread_local std::u16string tValueUnits;

#if XERCES_VERSION_MAJOR == 3 && XERCES_VERSION_MINOR == 2
// The parts of a node the XML library (3.2 series) links its trees with.
struct Links {
  DOMNodeImpl* node = nullptr;
  DOMChildNode* siblings = nullptr;
};

// The links of the element and text nodes the encoders create; false for
// any other kind of node.
bool linksOf(DOMNode* n, Links* links) {
  switch (n->getNodeType()) {
    case DOMNode::ELEMENT_NODE: {
      auto* e = static_cast<DOMElementImpl*>(static_cast<DOMElement*>(n));
      *links = {&e->fNode, &e->fChild};
      return true;
    }
    case DOMNode::TEXT_NODE: {
      auto* t = static_cast<DOMTextImpl*>(static_cast<DOMText*>(n));
      *links = {&t->fNode, &t->fChild};
      return true;
    }
    default:
      return false;
  }
}
#endif

// Appends child, a node just created in doc and so without parent or
// children, as the last child of parent, a node of doc.
//
// The XML library's appendChild runs its structure checks, and finds the
// parts of each node it links, through dynamic casts across its node
// classes: for the small nodes of a request that costs several times more
// than creating the node. A new node cannot fail those checks when the
// parent is a writable element and the document has no ranges to update, so
// the element and text nodes the encoders build are linked in directly,
// exactly as the library's own unchecked append (the one its parser builds
// trees with) links them, and the document's change count is raised as the
// checked append does. Any other case takes the checked append.
void appendNewNode(DOMNode* parent, DOMDocument* doc, DOMNode* child) {
#if XERCES_VERSION_MAJOR == 3 && XERCES_VERSION_MINOR == 2
  auto* docImpl = static_cast<DOMDocumentImpl*>(doc);  // every document of the library is one
  Links childLinks, firstLinks, lastLinks;
  if (parent->getNodeType() == DOMNode::ELEMENT_NODE && docImpl->getRanges() == nullptr &&
      linksOf(child, &childLinks)) {
    // Every element node of the XML library is (or derives from) its DOMElementImpl.
    auto* element = static_cast<DOMElementImpl*>(static_cast<DOMElement*>(parent));
    DOMParentNode& children = element->fParent;
    DOMNode* first = children.fFirstChild;
    // The first child's previous sibling is the last child.
    if (!element->fNode.isReadOnly() &&
        (first == nullptr ||
         (linksOf(first, &firstLinks) && linksOf(firstLinks.siblings->previousSibling, &lastLinks)))) {
      childLinks.node->fOwnerNode = children.fContainingNode;
      childLinks.node->isOwned(true);
      if (first == nullptr) {
        childLinks.node->isFirstChild(true);
        childLinks.siblings->previousSibling = child;
        children.fFirstChild = child;
      } else {
        childLinks.siblings->previousSibling = firstLinks.siblings->previousSibling;
        lastLinks.siblings->nextSibling = child;
        firstLinks.siblings->previousSibling = child;
      }
      docImpl->changed();
      return;
    }
  }
#else
  (void)doc;
#endif
  parent->appendChild(child);
}

std::vector<DOM_Element> allElementsByName(const std::shared_ptr<DocHolder>& doc, DOMNode* root,
                                           const XMLCh* name) {
  std::vector<DOM_Element> out;
  if (root == nullptr) return out;
  for (DOMNode* n = root->getFirstChild(); n != nullptr; n = jex::detail::nextInTree(n, root)) {
    if (n->getNodeType() == DOMNode::ELEMENT_NODE && XMLString::equals(n->getNodeName(), name))
      out.emplace_back(doc, n);
  }
  return out;
}

}  // namespace

namespace jex::detail {

DOM_Element appendNewElement(DOM_Element& parent, const char* name) {
  DOMNode* p = parent.impl();
  if (p == nullptr) throw DOM_DOMException(DOM_DOMException::INVALID_STATE_ERR);
  return guarded([&] {
    DOMDocument* doc = jex::detail::documentOf(p);
    DOMElement* e = doc->createElement(localUnits(tNameUnits, name));
    appendNewNode(p, doc, e);
    return DOM_Element(parent.holder(), e);
  });
}

void appendLocalText(DOM_Element& element, const char* text) {
  DOMNode* e = element.impl();
  if (e == nullptr) throw DOM_DOMException(DOM_DOMException::INVALID_STATE_ERR);
  guarded([&] {
    DOMDocument* doc = jex::detail::documentOf(e);
    appendNewNode(e, doc, doc->createTextNode(localUnits(tValueUnits, text)));
  });
}

void setLocalAttribute(DOM_Element& element, const XMLCh* name, const char* value) {
  DOMNode* e = element.impl();
  if (e == nullptr) throw DOM_DOMException(DOM_DOMException::NOT_FOUND_ERR);
  guarded([&] { static_cast<DOMElement*>(e)->setAttribute(name, localUnits(tValueUnits, value)); });
}

}  // namespace jex::detail

// ---- DOM_Node

DOM_Node::DOM_Node(std::shared_ptr<DocHolder> doc, DOMNode* node)
    : fDoc(node ? std::move(doc) : nullptr), fNode(node) {}

DOMString DOM_Node::getNodeName() const { return fNode ? DOMString(fNode->getNodeName()) : DOMString(); }

DOMString DOM_Node::getNodeValue() const {
  return fNode ? DOMString(fNode->getNodeValue()) : DOMString();
}

short DOM_Node::getNodeType() const { return fNode ? static_cast<short>(fNode->getNodeType()) : 0; }

DOM_Node DOM_Node::getFirstChild() const { return fNode ? DOM_Node(fDoc, fNode->getFirstChild()) : DOM_Node(); }
DOM_Node DOM_Node::getLastChild() const { return fNode ? DOM_Node(fDoc, fNode->getLastChild()) : DOM_Node(); }
DOM_Node DOM_Node::getNextSibling() const { return fNode ? DOM_Node(fDoc, fNode->getNextSibling()) : DOM_Node(); }
DOM_Node DOM_Node::getParentNode() const { return fNode ? DOM_Node(fDoc, fNode->getParentNode()) : DOM_Node(); }
bool DOM_Node::hasChildNodes() const { return fNode != nullptr && fNode->hasChildNodes(); }

DOM_Document DOM_Node::getOwnerDocument() const {
  DOM_Document d;
  if (fNode == nullptr) return d;
  static_cast<DOM_Node&>(d) = DOM_Node(fDoc, jex::detail::documentOf(fNode));
  return d;
}

DOM_Node DOM_Node::appendChild(const DOM_Node& child) {
  if (fNode == nullptr || child.fNode == nullptr)
    throw DOM_DOMException(DOM_DOMException::NOT_FOUND_ERR);
  return guarded([&] { return DOM_Node(fDoc, fNode->appendChild(child.fNode)); });
}

int DOM_Node::getAttributeCount() const {
  if (fNode == nullptr) return 0;
  DOMNamedNodeMap* m = fNode->getAttributes();
  return m ? static_cast<int>(m->getLength()) : 0;
}

DOM_Node DOM_Node::getAttributeAt(int index) const {
  if (fNode == nullptr || index < 0) return DOM_Node();
  DOMNamedNodeMap* m = fNode->getAttributes();
  return m ? DOM_Node(fDoc, m->item(static_cast<XMLSize_t>(index))) : DOM_Node();
}

DOM_Element DOM_Node::asElement() const {
  if (fNode == nullptr || fNode->getNodeType() != DOMNode::ELEMENT_NODE) return DOM_Element();
  return DOM_Element(fDoc, fNode);
}

// ---- DOM_Element

DOMString DOM_Element::getAttribute(const DOMString& name) const {
  if (fNode == nullptr) return DOMString();
  return DOMString(static_cast<DOMElement*>(fNode)->getAttribute(name.rawBuffer()));
}

bool DOM_Element::hasAttribute(const DOMString& name) const {
  return fNode != nullptr && static_cast<DOMElement*>(fNode)->getAttributeNode(name.rawBuffer()) != nullptr;
}

void DOM_Element::setAttribute(const DOMString& name, const DOMString& value) {
  if (fNode == nullptr) throw DOM_DOMException(DOM_DOMException::NOT_FOUND_ERR);
  guarded([&] { static_cast<DOMElement*>(fNode)->setAttribute(name.rawBuffer(), value.rawBuffer()); });
}

DOM_Element DOM_Element::getFirstElementByTagName(const DOMString& name) const {
  return DOM_Element(fDoc, jex::detail::firstElementByName(fNode, name.rawBuffer()));
}

std::vector<DOM_Element> DOM_Element::getElementsByTagName(const DOMString& name) const {
  return allElementsByName(fDoc, fNode, name.rawBuffer());
}

// ---- DOM_Document

DOM_Document DOM_Document::createDocument() {
  // Hold the platform layer while the implementation is looked up, so that a
  // document can also be made before any proxy exists.
  auto holder = std::make_shared<DocHolder>(nullptr);
  static const XMLCh kCore[] = {u'C', u'o', u'r', u'e', 0};
  DOMImplementation* impl = DOMImplementationRegistry::getDOMImplementation(kCore);
  holder->doc = impl->createDocument();
  DOM_Document d;
  static_cast<DOM_Node&>(d) = DOM_Node(holder, holder->doc);
  return d;
}

DOM_Document DOM_Document::adopt(XERCES_CPP_NAMESPACE::DOMDocument* doc) {
  DOM_Document d;
  if (doc == nullptr) return d;
  auto holder = std::make_shared<DocHolder>(doc);
  static_cast<DOM_Node&>(d) = DOM_Node(holder, doc);
  return d;
}

XERCES_CPP_NAMESPACE::DOMDocument* DOM_Document::docImpl() const {
  return static_cast<XERCES_CPP_NAMESPACE::DOMDocument*>(fNode);
}

DOM_Element DOM_Document::getDocumentElement() const {
  return fNode ? DOM_Element(fDoc, docImpl()->getDocumentElement()) : DOM_Element();
}

DOM_Element DOM_Document::createElement(const DOMString& name) {
  if (fNode == nullptr) throw DOM_DOMException(DOM_DOMException::INVALID_STATE_ERR);
  return guarded([&] { return DOM_Element(fDoc, docImpl()->createElement(name.rawBuffer())); });
}

DOM_Node DOM_Document::createTextNode(const DOMString& data) {
  if (fNode == nullptr) throw DOM_DOMException(DOM_DOMException::INVALID_STATE_ERR);
  return guarded([&] { return DOM_Node(fDoc, docImpl()->createTextNode(data.rawBuffer())); });
}

DOM_Node DOM_Document::createCDATASection(const DOMString& data) {
  if (fNode == nullptr) throw DOM_DOMException(DOM_DOMException::INVALID_STATE_ERR);
  return guarded([&] { return DOM_Node(fDoc, docImpl()->createCDATASection(data.rawBuffer())); });
}

DOM_Node DOM_Document::createComment(const DOMString& data) {
  if (fNode == nullptr) throw DOM_DOMException(DOM_DOMException::INVALID_STATE_ERR);
  return guarded([&] { return DOM_Node(fDoc, docImpl()->createComment(data.rawBuffer())); });
}

DOM_Node DOM_Document::createProcessingInstruction(const DOMString& target, const DOMString& data) {
  if (fNode == nullptr) throw DOM_DOMException(DOM_DOMException::INVALID_STATE_ERR);
  return guarded([&] {
    return DOM_Node(fDoc, docImpl()->createProcessingInstruction(target.rawBuffer(), data.rawBuffer()));
  });
}

DOM_Element DOM_Document::getFirstElementByTagName(const DOMString& name) const {
  return DOM_Element(fDoc, jex::detail::firstElementByName(fNode, name.rawBuffer()));
}

std::vector<DOM_Element> DOM_Document::getElementsByTagName(const DOMString& name) const {
  return allElementsByName(fDoc, fNode, name.rawBuffer());
}
