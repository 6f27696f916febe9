// The DOM handle layer: building documents (appends, detached nodes, the
// refusals), the lifetime of handles, and parsed documents, which are
// read-only and walked through their index: every walk and lookup on a
// parsed document must give what the same walk gives on the built tree.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "jex/JexClientLib.h"
#include "jex/dom/internal/Document.h"
#include "jex/dom/internal/XmlParser.h"
#include "jex/dom/internal/XmlWriter.h"

namespace {

// writeNode adds to the string it is given, hence the empty start. A document comes out with its
// XML declaration and line ends, an element as its bare markup.
std::string written(const DOM_Node& node) {
  std::string text;
  jex::detail::writeNode(text, node);
  return text;
}

// Returns the code of the DOM_DOMException that f raises, or 0 if it returns normally, so a
// missing refusal shows as a wrong code. Exceptions of other types pass through and fail the test.
short codeOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const DOM_DOMException& e) {
    return e.code;
  }
  return 0;
}

// Each instance makes a document of its own with an attached root element; two instances therefore
// give nodes that belong to different documents.
struct Built {
  DOM_Document doc = DOM_Document::createDocument();
  DOM_Element root;
  Built() {
    root = doc.createElement("root");
    doc.appendChild(root);
  }
};

}  // namespace

TEST(Dom, AppendsMoveNodesAndDetachedNodesStayOutOfTheTree) {
  Built b;
  DOM_Element a = b.doc.createElement("a");
  DOM_Element c = b.doc.createElement("c");
  EXPECT_TRUE(a.getParentNode().isNull());
  EXPECT_TRUE(a.getNextSibling().isNull());
  // Both elements exist by now, but creating a node does not attach it, so the root is still
  // written as empty.
  EXPECT_EQ(written(b.doc), "<?xml version='1.0' encoding='UTF-8' ?>\n<root/>\n");
  b.root.appendChild(a);
  b.root.appendChild(c);
  a.appendChild(b.doc.createTextNode("x"));
  EXPECT_EQ(a.getParentNode(), b.root);
  EXPECT_EQ(a.getNextSibling(), c);
  EXPECT_EQ(b.root.getLastChild(), c);
  // Appending a node that is already in the tree moves it.
  a.appendChild(c);
  // The element c was the sibling after a. It now follows the text inside a and is gone from the
  // root's own children, so it is written once.
  EXPECT_EQ(written(b.root), "<root><a>x<c/></a></root>");
  EXPECT_EQ(b.doc.getDocumentElement(), b.root);
  EXPECT_EQ(b.doc.getFirstChild(), b.root);
  EXPECT_EQ(b.doc.getLastChild(), b.root);
}

TEST(Dom, RefusalsRaiseTheDomCodes) {
  Built b;
  DOM_Element a = b.doc.createElement("a");
  b.root.appendChild(a);
  Built other;
  // The root is the parent of a, so this append would close a cycle; appending a node to itself on
  // the next line is refused for the same reason.
  EXPECT_EQ(codeOf([&] { a.appendChild(b.root); }), DOM_DOMException::HIERARCHY_REQUEST_ERR);
  EXPECT_EQ(codeOf([&] { a.appendChild(a); }), DOM_DOMException::HIERARCHY_REQUEST_ERR);
  // A document takes a single element at its top and no text, and Built has already attached the
  // root.
  EXPECT_EQ(codeOf([&] { b.doc.appendChild(b.doc.createElement("second")); }), DOM_DOMException::HIERARCHY_REQUEST_ERR);
  EXPECT_EQ(codeOf([&] { b.doc.appendChild(b.doc.createTextNode("t")); }), DOM_DOMException::HIERARCHY_REQUEST_ERR);
  EXPECT_EQ(codeOf([&] { a.appendChild(other.root); }), DOM_DOMException::WRONG_DOCUMENT_ERR);
  // A null handle as parent gives NOT_FOUND_ERR here, whereas appendNewElement reports a null
  // parent as INVALID_STATE_ERR further down.
  EXPECT_EQ(codeOf([&] { DOM_Node().appendChild(a); }), DOM_DOMException::NOT_FOUND_ERR);
  // The names are empty, begin with a digit, hold a blank, begin with a hyphen and hold markup.
  // All three ways of naming a node must check them alike.
  for (const char* bad : {"", "1a", "a b", "-x", "a<"}) {
    EXPECT_EQ(codeOf([&] { b.doc.createElement(bad); }), DOM_DOMException::INVALID_CHARACTER_ERR) << bad;
    EXPECT_EQ(codeOf([&] { jex::detail::appendNewElement(a, bad); }), DOM_DOMException::INVALID_CHARACTER_ERR) << bad;
    EXPECT_EQ(codeOf([&] { a.setAttribute(bad, "v"); }), DOM_DOMException::INVALID_CHARACTER_ERR) << bad;
  }
  EXPECT_EQ(codeOf([&] { jex::detail::appendNewElement(DOM_Element(), "x"); }), DOM_DOMException::INVALID_STATE_ERR);
  EXPECT_EQ(written(b.root), "<root><a/></root>");  // nothing of the refusals is left behind
}

TEST(Dom, AttributesAreKeptSortedByNameAndReplacedInPlace) {
  Built b;
  b.root.setAttribute("xmlns:xsi", "1");
  b.root.setAttribute("xmlns:ns2", "2");
  b.root.setAttribute("s:id", "3");
  jex::detail::setLocalAttribute(b.root, "xmlns:s", "4");
  // Setting a name a second time changes its value where it stands: five calls leave four
  // attributes.
  b.root.setAttribute("xmlns:ns2", "two");
  // The order is that of the full names with their prefix, not the order of the calls: "s:id"
  // comes before every "xmlns:" name, and among those ns2, s and xsi follow each other.
  EXPECT_EQ(written(b.root), "<root s:id=\"3\" xmlns:ns2=\"two\" xmlns:s=\"4\" xmlns:xsi=\"1\"/>");
  ASSERT_EQ(b.root.getAttributeCount(), 4);
  EXPECT_EQ(b.root.getAttributeAt(1).getNodeName(), DOMString("xmlns:ns2"));
  EXPECT_EQ(b.root.getAttributeAt(1).getNodeValue(), DOMString("two"));
  EXPECT_EQ(b.root.getAttributeAt(1).getNodeType(), DOM_Node::ATTRIBUTE_NODE);
  // Indexes run from 0 to 3, and one past the end gives a null handle instead of raising an error.
  EXPECT_TRUE(b.root.getAttributeAt(4).isNull());
  // A missing attribute reads as an empty string, so only hasAttribute can tell it from one whose
  // value is empty.
  EXPECT_EQ(b.root.getAttribute("missing"), DOMString());
  EXPECT_FALSE(b.root.hasAttribute("missing"));
}

TEST(Dom, HandlesKeepTheirDocumentAlive) {
  // Declared outside the block, so that it is the only handle left once b and a have been
  // destroyed.
  DOM_Node text;
  {
    Built b;
    DOM_Element a = jex::detail::appendNewElement(b.root, "a");
    jex::detail::appendLocalText(a, "kept \x8E");
    text = a.getFirstChild();
  }
  // The byte \x8E went in as local text and must come back from transcode as the same byte.
  EXPECT_EQ(text.getNodeValue().transcode(), "kept \x8E");
  // From the single text node the way up to its parent and its document must still work, so the
  // whole tree has to live on, not just this node.
  EXPECT_EQ(text.getParentNode().getNodeName(), DOMString("a"));
  EXPECT_EQ(written(text.getOwnerDocument()),
            "<?xml version='1.0' encoding='UTF-8' ?>\n<root><a>kept \x8E</a></root>\n");
}

TEST(Dom, ParsedDocumentsAreReadOnly) {
  const std::string text = "<r a=\"1\"><e/></r>";
  DOM_Document doc = jex::detail::parseXmlBytes(text.data(), text.size());
  DOM_Element r = doc.getDocumentElement();
  DOM_Element e = r.getFirstElementByTagName("e");
  const short readOnly = DOM_DOMException::NO_MODIFICATION_ALLOWED_ERR;
  // Here e is already a child of r, so even a move within the same parent is refused.
  EXPECT_EQ(codeOf([&] { r.appendChild(e); }), readOnly);
  EXPECT_EQ(codeOf([&] { r.setAttribute("b", "2"); }), readOnly);
  // Creating an element is refused too, although it would not yet be attached to the tree.
  EXPECT_EQ(codeOf([&] { doc.createElement("x"); }), readOnly);
  EXPECT_EQ(codeOf([&] { jex::detail::appendNewElement(r, "x"); }), readOnly);
  EXPECT_EQ(written(r), "<r a=\"1\"><e/></r>");
}

namespace {

// Walks both trees side by side: the same kinds, names and values, the same
// neighbours, and from every element the same first element of every name.
void expectSameTree(const DOM_Node& parsed, const DOM_Node& built, const std::vector<std::string>& names) {
  // The two sides must run out of nodes at the same place. A failed ASSERT leaves only the current
  // call, so the walk goes on in the callers; two null handles end a branch.
  ASSERT_EQ(parsed.isNull(), built.isNull());
  if (parsed.isNull()) return;
  EXPECT_EQ(parsed.getNodeType(), built.getNodeType());
  EXPECT_EQ(parsed.getNodeName(), built.getNodeName());
  EXPECT_EQ(parsed.getNodeValue(), built.getNodeValue());
  EXPECT_EQ(parsed.hasChildNodes(), built.hasChildNodes());
  // A node without children gives null handles on both sides, and their names are compared all the
  // same.
  EXPECT_EQ(parsed.getLastChild().getNodeName(), built.getLastChild().getNodeName());
  if (parsed.isElement()) {
    const DOM_Element pe = parsed.asElement();
    const DOM_Element be = built.asElement();
    for (const std::string& name : names) {
      const DOM_Element pf = pe.getFirstElementByTagName(name.c_str());
      const DOM_Element bf = be.getFirstElementByTagName(name.c_str());
      // Both lookups must miss together. The caller also passes a name that occurs nowhere, so
      // that a miss is tried from each element.
      ASSERT_EQ(pf.isNull(), bf.isNull()) << name;
      if (!pf.isNull()) {
        // The handles belong to different documents and cannot be compared directly, so the
        // written form of the found elements stands in for them.
        EXPECT_EQ(written(pf), written(bf)) << name;
      }
      EXPECT_EQ(pe.getElementsByTagName(name.c_str()).size(), be.getElementsByTagName(name.c_str()).size()) << name;
    }
  }
  // Going to the first child and then to the next sibling reaches each node below the start once,
  // in document order. The recursion gets deeper with each sibling as well as each level, which
  // suits small trees.
  expectSameTree(parsed.getFirstChild(), built.getFirstChild(), names);
  expectSameTree(parsed.getNextSibling(), built.getNextSibling(), names);
}

}  // namespace

TEST(Dom, ParsedDocumentsWalkAsTheBuiltTree) {
  // The tree puts "b" at three places: inside the first a, directly below the root and inside the
  // second a. From the root the first match is the nested one, so a lookup that tried direct
  // children first would differ.
  Built b;
  b.root.setAttribute("k", "v");
  DOM_Element a = jex::detail::appendNewElement(b.root, "a");
  DOM_Element inner = jex::detail::appendNewElement(a, "b");
  jex::detail::appendLocalText(inner, "one");
  jex::detail::appendNewElement(a, "c");
  b.root.appendChild(b.doc.createComment("note"));
  DOM_Element second = jex::detail::appendNewElement(b.root, "b");
  // The CDATA section and the text after it must stay two nodes after parsing; joined into one
  // they would differ from the built tree in kind and value.
  second.appendChild(b.doc.createCDATASection("<raw>"));
  jex::detail::appendLocalText(second, "two");
  // The inner call returns the new a, which then becomes the parent of the third b.
  jex::detail::appendNewElement(jex::detail::appendNewElement(b.root, "a"), "b");
  jex::detail::appendLocalText(b.root, "tail");

  const std::string text = written(b.doc);
  DOM_Document parsed = jex::detail::parseXmlBytes(text.data(), text.size());
  // Checked before the walk: what was parsed must write back the exact text it came from,
  // declaration included.
  EXPECT_EQ(written(parsed), text);
  // Both sides start at the root element, and "d" is the name that no element has.
  expectSameTree(parsed.getDocumentElement(), b.root, {"a", "b", "c", "d", "root"});
  EXPECT_EQ(parsed.getElementsByTagName("b").size(), 3u);
  EXPECT_EQ(parsed.getFirstElementByTagName("c").getParentNode().getNodeName(), DOMString("a"));
}
