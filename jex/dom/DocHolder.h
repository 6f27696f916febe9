// Internal: the owner of one document of the XML library. Every handle on the
// document or on one of its nodes shares it; the last one releases the
// document. It also holds one reference on the XML platform layer, so that a
// document never outlives the layer that allocated it.
#ifndef JEX_DOM_DOCHOLDER_H
#define JEX_DOM_DOCHOLDER_H

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMNode.hpp>
#include <xercesc/util/XMLString.hpp>

namespace jex::detail {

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

}  // namespace jex::detail

#endif
