// DOM_Node: a value handle on one node of a document.
//
// Handles are counted by their document: as long as any handle to a node of
// a document exists, the document stays alive, and it is released together
// with its last handle. A default-constructed handle is the null handle
// (isNull()). Copying a handle copies the reference, not the node. Every
// operation the document refuses raises DOM_DOMException with the W3C DOM
// error code.
//
// Threads: documents are independent of each other, so different threads may
// each work on documents of their own at the same time. The handles of one
// document are counted without a lock: one document and its handles are used
// by one thread at a time.
#ifndef JEX_DOM_DOM_NODE_H
#define JEX_DOM_DOM_NODE_H

#include <cstdint>

#include "jex/JexExport.h"
#include "jex/dom/DOMString.h"
#include "jex/dom/DOM_DOMException.h"

class DOM_Document;
class DOM_Element;
class JexDomAccess;
// The nodes and attributes of the document model, known only to the library.
struct JexNodeImpl;
struct JexAttributeImpl;

// The count of handles on one document; the library's document owner starts
// with it. Only the library creates and frees documents.
struct JexDocumentHandles {
  // Handles on the document and its nodes.
  long fHandles = 0;
};

// A value handle on one node of a document (see above).
class JEX_API DOM_Node {
 public:
  // The W3C DOM node types (getNodeType()).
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

  DOM_Node() noexcept = default;
  // Copies refer to the same node; a handle moved from is the null handle.
  //@{
  DOM_Node(const DOM_Node& o) noexcept : fDoc(o.fDoc), fNode(o.fNode), fAttr(o.fAttr), fPosition(o.fPosition) {
    retain();
  }
  DOM_Node(DOM_Node&& o) noexcept : fDoc(o.fDoc), fNode(o.fNode), fAttr(o.fAttr), fPosition(o.fPosition) {
    o.fDoc = nullptr;
    o.fNode = nullptr;
    o.fAttr = nullptr;
  }
  DOM_Node& operator=(const DOM_Node& o) noexcept {
    if (this != &o) {
      o.retain();
      release();
      fDoc = o.fDoc;
      fNode = o.fNode;
      fAttr = o.fAttr;
      fPosition = o.fPosition;
    }
    return *this;
  }
  DOM_Node& operator=(DOM_Node&& o) noexcept {
    if (this != &o) {
      release();
      fDoc = o.fDoc;
      fNode = o.fNode;
      fAttr = o.fAttr;
      fPosition = o.fPosition;
      o.fDoc = nullptr;
      o.fNode = nullptr;
      o.fAttr = nullptr;
    }
    return *this;
  }
  ~DOM_Node() { release(); }
  //@}

  // Whether this is the null handle.
  bool isNull() const { return fNode == nullptr && fAttr == nullptr; }
  // Same node (not equal contents).
  //@{
  bool operator==(const DOM_Node& o) const { return fNode == o.fNode && fAttr == o.fAttr; }
  bool operator!=(const DOM_Node& o) const { return !(*this == o); }
  //@}

  // Name, value and type of the node; a null handle gives empty texts and 0.
  // Names of nodes other than elements, attributes and processing
  // instructions are "#text", "#cdata-section", "#comment" and "#document".
  //@{
  DOMString getNodeName() const;
  DOMString getNodeValue() const;
  short getNodeType() const;
  bool isElement() const { return getNodeType() == ELEMENT_NODE; }
  //@}

  // Neighbours; a node that is not (yet) part of the document tree has no
  // parent and no siblings.
  //@{
  DOM_Node getFirstChild() const;
  DOM_Node getLastChild() const;
  DOM_Node getNextSibling() const;
  DOM_Node getParentNode() const;
  bool hasChildNodes() const;
  DOM_Document getOwnerDocument() const;
  //@}

  // Appends child as the last child of this node (moving it from where it
  // was); returns it. A node of another document raises WRONG_DOCUMENT_ERR;
  // a child that this node may not hold (an ancestor, a second document
  // element, text directly in a document) HIERARCHY_REQUEST_ERR.
  DOM_Node appendChild(const DOM_Node& child);

  // Attributes of an element in the order of its attribute list (for the
  // documents the library builds: sorted by name).
  //@{
  int getAttributeCount() const;
  DOM_Node getAttributeAt(int index) const;
  //@}

  // The element at the same node (a null handle when this is not an element).
  DOM_Element asElement() const;

 protected:
  friend class JexDomAccess;

  // The count of handles on the document: taken by each handle, and the
  // document freed with the last one.
  //@{
  void retain() const noexcept {
    if (fDoc != nullptr) ++fDoc->fHandles;
  }
  void release() noexcept {
    if (fDoc != nullptr && --fDoc->fHandles == 0) destroyDocument(fDoc);
  }
  static void destroyDocument(JexDocumentHandles* doc) noexcept;
  //@}

  // The document, the node and the attribute the handle refers to (the
  // library's own structures).
  //@{
  JexDocumentHandles* fDoc = nullptr;
  JexNodeImpl* fNode = nullptr;
  JexAttributeImpl* fAttr = nullptr;
  //@}
  // The node's place in its document's index (parsed documents).
  std::uint32_t fPosition = 0xFFFFFFFFu;
};

#endif
