// DOM_Node: a value handle on one node of a document of the XML library.
//
// Handles are reference-counted through their document: as long as any
// handle to a node of a document exists, the document stays alive, and it is
// released together with its last handle. A default-constructed handle is
// the null handle (isNull()). Copying a handle copies the reference, not the
// node. Every operation that the XML library refuses raises DOM_DOMException
// with the library's DOM error code.
#ifndef JEX_DOM_DOM_NODE_H
#define JEX_DOM_DOM_NODE_H

#include <memory>

#include <xercesc/util/XercesDefs.hpp>

#include "jex/JexExport.h"
#include "jex/dom/DOMString.h"
#include "jex/dom/DOM_DOMException.h"

XERCES_CPP_NAMESPACE_BEGIN
class DOMNode;
class DOMDocument;
XERCES_CPP_NAMESPACE_END

namespace jex::detail {
struct DocHolder;
}

class DOM_Document;
class DOM_Element;

class JEX_API DOM_Node {
 public:
  enum NodeType {
    ELEMENT_NODE = 1,
    ATTRIBUTE_NODE = 2,
    TEXT_NODE = 3,
    CDATA_SECTION_NODE = 4,
    ENTITY_REFERENCE_NODE = 5,
    ENTITY_NODE = 6,
    PROCESSING_INSTRUCTION_NODE = 7,
    COMMENT_NODE = 8,
    DOCUMENT_NODE = 9,
    DOCUMENT_TYPE_NODE = 10,
    DOCUMENT_FRAGMENT_NODE = 11,
    NOTATION_NODE = 12
  };

  DOM_Node() = default;
  DOM_Node(const DOM_Node&) = default;
  DOM_Node& operator=(const DOM_Node&) = default;
  DOM_Node(DOM_Node&&) noexcept = default;
  DOM_Node& operator=(DOM_Node&&) noexcept = default;
  ~DOM_Node() = default;

  bool isNull() const { return fNode == nullptr; }
  // Same node (not equal contents).
  bool operator==(const DOM_Node& o) const { return fNode == o.fNode; }
  bool operator!=(const DOM_Node& o) const { return fNode != o.fNode; }

  // Name, value and type of the node; a null handle gives empty texts and 0.
  DOMString getNodeName() const;
  DOMString getNodeValue() const;
  short getNodeType() const;
  bool isElement() const { return getNodeType() == ELEMENT_NODE; }

  DOM_Node getFirstChild() const;
  DOM_Node getLastChild() const;
  DOM_Node getNextSibling() const;
  DOM_Node getParentNode() const;
  bool hasChildNodes() const;
  DOM_Document getOwnerDocument() const;

  // Appends child as the last child of this node; returns it.
  DOM_Node appendChild(const DOM_Node& child);

  // Attributes of an element in the order of its attribute list.
  int getAttributeCount() const;
  DOM_Node getAttributeAt(int index) const;

  // The element at the same node (a null handle when this is not an element).
  DOM_Element asElement() const;

  // Access to the XML library's node, for the library's own code.
  XERCES_CPP_NAMESPACE::DOMNode* impl() const { return fNode; }
  const std::shared_ptr<jex::detail::DocHolder>& holder() const { return fDoc; }
  DOM_Node(std::shared_ptr<jex::detail::DocHolder> doc, XERCES_CPP_NAMESPACE::DOMNode* node);

 protected:
  std::shared_ptr<jex::detail::DocHolder> fDoc;
  XERCES_CPP_NAMESPACE::DOMNode* fNode = nullptr;
};

#endif
