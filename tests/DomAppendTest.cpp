// The encoders' building helpers link new nodes into the tree themselves;
// the XML library must see exactly the tree its own appendChild would have
// made: links both ways, child lists, live node lists, removal, cloning,
// ranges and parents whose first child is of another kind.
#include <gtest/gtest.h>

#include <string>

#include <xercesc/dom/DOM.hpp>

#include "jex/JexClientLib.h"
#include "jex/dom/DocHolder.h"
#include "jex/soap/XmlWriter.h"

XERCES_CPP_NAMESPACE_USE

namespace {

std::string written(const DOM_Node& node) {
  std::string text;
  jex::detail::writeNode(text, node);
  return text;
}

// Checks every link of parent's child list against its children in order.
void expectConsistentChildren(DOMNode* parent, std::size_t count) {
  DOMNodeList* list = parent->getChildNodes();
  ASSERT_EQ(list->getLength(), count);
  DOMNode* previous = nullptr;
  std::size_t i = 0;
  for (DOMNode* n = parent->getFirstChild(); n != nullptr; n = n->getNextSibling(), ++i) {
    EXPECT_EQ(n->getParentNode(), parent);
    EXPECT_EQ(n->getPreviousSibling(), previous);
    EXPECT_EQ(n->getOwnerDocument(), parent->getOwnerDocument());
    EXPECT_EQ(list->item(i), n);
    previous = n;
  }
  EXPECT_EQ(i, count);
  EXPECT_EQ(parent->getLastChild(), previous);
}

struct Built {
  DOM_Document doc = DOM_Document::createDocument();
  DOM_Element root;
  Built() {
    root = doc.createElement(DOMString("root"));
    doc.appendChild(root);
  }
};

}  // namespace

TEST(DomAppend, NewNodesAreLinkedAsTheLibraryLinksThem) {
  Built b;
  DOM_Element a = jex::detail::appendNewElement(b.root, "a");
  jex::detail::appendLocalText(a, "x\x8E");  // Mac OS Roman e-acute, written back as local text
  DOM_Element c = jex::detail::appendNewElement(b.root, "c");
  jex::detail::appendLocalText(b.root, "tail");
  DOM_Element d = jex::detail::appendNewElement(c, "d");

  expectConsistentChildren(b.root.impl(), 3);
  expectConsistentChildren(a.impl(), 1);
  expectConsistentChildren(c.impl(), 1);
  EXPECT_EQ(written(b.root), "<root><a>x\x8E</a><c><d/></c>tail</root>");

  // A live node list made before an append sees the appended node.
  DOMNodeList* ds = b.doc.docImpl()->getElementsByTagName(u"d");
  EXPECT_EQ(ds->getLength(), 1u);
  jex::detail::appendNewElement(a, "d");
  EXPECT_EQ(ds->getLength(), 2u);

  // The library's own removal and deep copy work on the linked tree.
  DOMNode* removed = b.root.impl()->removeChild(c.impl());
  expectConsistentChildren(b.root.impl(), 2);
  EXPECT_EQ(removed->getParentNode(), nullptr);
  removed->release();
  DOMNode* copy = b.root.impl()->cloneNode(true);
  expectConsistentChildren(copy, 2);
  copy->release();
  EXPECT_EQ(written(b.root), "<root><a>x\x8E<d/></a>tail</root>");
}

TEST(DomAppend, OtherFirstChildrenAndRangesTakeTheCheckedAppend) {
  Built b;
  // A parent whose first child is a comment or a CDATA section.
  b.root.appendChild(b.doc.createComment(DOMString("note")));
  jex::detail::appendNewElement(b.root, "a");
  DOM_Element s = jex::detail::appendNewElement(b.root, "s");
  s.appendChild(b.doc.createCDATASection(DOMString("<raw>")));
  jex::detail::appendLocalText(s, "t");
  expectConsistentChildren(b.root.impl(), 3);
  expectConsistentChildren(s.impl(), 2);

  // With a range on the document the checked append runs; a node appended
  // after the range's end leaves the range as it was.
  DOMRange* range = b.doc.docImpl()->createRange();
  range->selectNodeContents(s.impl());
  jex::detail::appendNewElement(s, "z");
  expectConsistentChildren(s.impl(), 3);
  EXPECT_EQ(range->getEndOffset(), 2u);
  range->release();
  EXPECT_EQ(written(b.root), "<root><!--note--><a/><s><![CDATA[<raw>]]>t<z/></s></root>");
}
