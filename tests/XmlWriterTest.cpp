// The XML text writer: each node type, escapes, empty elements and the
// document's declaration and line feeds.
#include <gtest/gtest.h>

#include "support/XmlFixture.h"

using namespace jextest;

// These tests build small documents through the DOM calls and compare the writer's output with the
// exact text expected, for a whole document and for a single node.
class XmlWriter : public XmlTest {};

TEST_F(XmlWriter, NodeTypes) {
  DOM_Element root;
  DOM_Document doc = makeDocument("r", &root);
  DOM_Element a = doc.createElement("a");
  a.setAttribute("k", "a\"b<c>&'d");
  a.appendChild(doc.createTextNode("a\"b<c>&'d\r\n"));
  root.appendChild(a);
  DOM_Element empty = doc.createElement("e");
  root.appendChild(empty);
  DOM_Element emptyText = doc.createElement("t");
  // An element holding an empty text node is written as a start and an end tag, while one without
  // children becomes `<e/>`.
  emptyText.appendChild(doc.createTextNode(""));
  root.appendChild(emptyText);
  root.appendChild(doc.createCDATASection("x<y]]>z"));
  root.appendChild(doc.createComment("c<d"));
  root.appendChild(doc.createProcessingInstruction("pi", "data<"));

  EXPECT_EQ(writeXml(doc),
            "<?xml version='1.0' encoding='UTF-8' ?>\n"
            "<r><a k=\"a&quot;b&lt;c&gt;&amp;'d\">a&quot;b&lt;c&gt;&amp;'d&#xD;\n</a><e/><t></t>"
            "<![CDATA[x<y]]>z]]><!--c<d--><?pi data<?></r>\n");
  // A node written by itself gets neither the declaration nor the closing line feed. The carriage
  // return stays a reference, since a parser would turn a literal CR LF into a lone LF.
  EXPECT_EQ(writeXml(root.getFirstChild()), "<a k=\"a&quot;b&lt;c&gt;&amp;'d\">a&quot;b&lt;c&gt;&amp;'d&#xD;\n</a>");
}

TEST_F(XmlWriter, NonAsciiTextIsWrittenAsLocalText) {
  DOM_Element root;
  DOM_Document doc = makeDocument("r", &root);
  root.appendChild(doc.createTextNode("Mu\x96oz"));  // ñ in Mac OS Roman
  EXPECT_EQ(writeXml(root), "<r>Mu\x96oz</r>");
}
