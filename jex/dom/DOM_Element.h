// DOM_Element: a handle on an element node (see DOM_Node for the handle
// rules). Names are compared as qualified names, as text; no namespace is
// resolved. Lookups by name walk the subtree in document order and stop at
// the first match where only the first is wanted.
#ifndef JEX_DOM_DOM_ELEMENT_H
#define JEX_DOM_DOM_ELEMENT_H

#include <vector>

#include "jex/dom/DOM_Node.h"

// A handle on an element node (see above).
class JEX_API DOM_Element : public DOM_Node {
 public:
  DOM_Element() = default;

  // The element's qualified name.
  DOMString getTagName() const { return getNodeName(); }

  // The attribute's value; the empty string when it is absent.
  //@{
  DOMString getAttribute(const DOMString& name) const;
  //@}
  // Whether the attribute is present.
  bool hasAttribute(const DOMString& name) const;
  // Sets (or replaces) the attribute. A name that is not an XML name raises
  // INVALID_CHARACTER_ERR; a null handle NOT_FOUND_ERR.
  void setAttribute(const DOMString& name, const DOMString& value);

  // The first descendant element (not this one) with the qualified name, in
  // document order; a null handle when there is none.
  DOM_Element getFirstElementByTagName(const DOMString& name) const;
  // All descendant elements with the qualified name, in document order.
  std::vector<DOM_Element> getElementsByTagName(const DOMString& name) const;

 private:
  friend class JexDomAccess;
};

#endif
