// Internal: the owner of one document of the XML library. Every handle on the
// document or on one of its nodes shares it; the last one releases the
// document. It also holds one reference on the XML platform layer, so that a
// document never outlives the layer that allocated it.
#ifndef JEX_DOM_DOCHOLDER_H
#define JEX_DOM_DOCHOLDER_H

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMNode.hpp>
#include <xercesc/util/XMLString.hpp>

class DOM_Element;

namespace jex::detail {

// Take and give back one reference on the XML platform layer. The layer's
// own reference count is a plain counter, so every reference the library
// takes goes through one lock: documents made and released on different
// threads can then never lose a count and tear the layer down under a live
// document or parser. initializePlatform raises what the layer raises.
void initializePlatform();
void terminatePlatform();

struct DocHolder {
  explicit DocHolder(XERCES_CPP_NAMESPACE::DOMDocument* d);
  ~DocHolder();
  DocHolder(const DocHolder&) = delete;
  DocHolder& operator=(const DocHolder&) = delete;

  XERCES_CPP_NAMESPACE::DOMDocument* doc;
};

// Walks the subtree below root in document order (root itself excluded) and
// returns the first element whose qualified name equals name, or null.
XERCES_CPP_NAMESPACE::DOMNode* firstElementByName(XERCES_CPP_NAMESPACE::DOMNode* root,
                                                  const XMLCh* name);

// The document a node belongs to: the node itself for a document, null for
// a null node.
inline XERCES_CPP_NAMESPACE::DOMDocument* documentOf(XERCES_CPP_NAMESPACE::DOMNode* n) {
  if (n == nullptr) return nullptr;
  return n->getNodeType() == XERCES_CPP_NAMESPACE::DOMNode::DOCUMENT_NODE
             ? static_cast<XERCES_CPP_NAMESPACE::DOMDocument*>(n)
             : n->getOwnerDocument();
}

// The next node after n in document order within root's subtree, or null.
inline XERCES_CPP_NAMESPACE::DOMNode* nextInTree(XERCES_CPP_NAMESPACE::DOMNode* n,
                                                 XERCES_CPP_NAMESPACE::DOMNode* root) {
  if (XERCES_CPP_NAMESPACE::DOMNode* c = n->getFirstChild()) return c;
  while (n != root) {
    if (XERCES_CPP_NAMESPACE::DOMNode* s = n->getNextSibling()) return s;
    n = n->getParentNode();
    if (n == nullptr) return nullptr;
  }
  return nullptr;
}

// Building helpers for the library's encoders: they do what the handle
// layer's createElement / createTextNode / appendChild / setAttribute do,
// with the same DOM_DOMException on the same refusals, but take names and
// texts as local 8-bit text and convert them in a reused per-thread buffer
// instead of making a DOMString each. A null parent raises INVALID_STATE_ERR,
// as the handle layer's document does.
//
// appendNewElement appends a new element named name to parent and returns
// it; appendLocalText appends a text node; setLocalAttribute sets an
// attribute whose name is given as UTF-16 units.
::DOM_Element appendNewElement(DOM_Element& parent, const char* name);
void appendLocalText(::DOM_Element& element, const char* text);
void setLocalAttribute(::DOM_Element& element, const XMLCh* name, const char* value);

}  // namespace jex::detail

#endif
