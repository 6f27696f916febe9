// DOM_Document: a handle on a document (see DOM_Node for the handle rules).
// A document made by createDocument or read by the library's parser lives as
// long as any handle to it or to one of its nodes. Nodes it creates are not
// part of its tree until they are appended.
#ifndef JEX_DOM_DOM_DOCUMENT_H
#define JEX_DOM_DOM_DOCUMENT_H

#include <vector>

#include "jex/dom/DOM_Element.h"

// A handle on a document (see above).
class JEX_API DOM_Document : public DOM_Node {
 public:
  DOM_Document() = default;

  // A new, empty document (no document element yet).
  static DOM_Document createDocument();

  // The document element; a null handle when there is none yet.
  DOM_Element getDocumentElement() const;
  // An element name that is not an XML name (the empty name among them)
  // raises INVALID_CHARACTER_ERR, as does a processing-instruction target.
  //@{
  DOM_Element createElement(const DOMString& name);
  //@}
  // New nodes of this document, not yet in its tree.
  //@{
  DOM_Node createTextNode(const DOMString& data);
  DOM_Node createCDATASection(const DOMString& data);
  DOM_Node createComment(const DOMString& data);
  DOM_Node createProcessingInstruction(const DOMString& target, const DOMString& data);
  //@}

  // Elements of the whole document with the qualified name, in document order.
  //@{
  DOM_Element getFirstElementByTagName(const DOMString& name) const;
  std::vector<DOM_Element> getElementsByTagName(const DOMString& name) const;
  //@}

 private:
  friend class JexDomAccess;
};

#endif
