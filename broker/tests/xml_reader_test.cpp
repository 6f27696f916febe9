// The broker's XML reader on its own: what it keeps, what it refuses, and
// its limits.
#include <gtest/gtest.h>

#include "Xml.h"

using namespace jexbroker;

namespace {

// Parses a text that has to be accepted. A refusal is recorded as a test failure with the parser's
// reason and comes back as a null pointer, so callers check the result with ASSERT_TRUE before
// they use it.
std::unique_ptr<XmlDoc> read(const std::string& text) {
  std::string why;
  auto doc = parseXml(text, why);
  if (!doc) {
    // The fatal gtest macros return without a value and so compile only in void functions; this
    // one records the failure and lets the null result go back.
    ADD_FAILURE() << "refused: " << why;
  }
  return doc;
}

// Joins n copies of s to build texts around the reader's limits; an n of 0 or less gives an empty
// text.
std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The input also puts a byte order mark, a declaration and a comment before the root, none of
// which may hide it.
TEST(XmlReader, KeepsNamesNamespacesAttributesAndTexts) {
  auto doc = read(
      "\xEF\xBB\xBF<?xml version='1.0' encoding='utf-8'?>\n<!-- c --><s:E xmlns:s=\"urn:s\" xmlns=\"urn:d\" "
      "a=\"x\ty&#9;z\"><b s:id='1'>one &lt;&amp;&#65;&#x42; a&#xD;\r\nb\r</b><?pi x?><c/></s:E>\n");
  ASSERT_TRUE(doc);
  const XElem* root = doc->root();
  EXPECT_EQ(nameOf(root), "s:E");
  EXPECT_EQ(namespaceOf(root), "urn:s");
  std::string a;
  ASSERT_TRUE(attribute(root, "a", &a));
  EXPECT_EQ(a, "x y\tz") << "white space in attribute values becomes blanks, references stay";
  const XElem* b = firstChildElement(root);
  ASSERT_TRUE(b);
  EXPECT_EQ(namespaceOf(b), "urn:d") << "the default namespace";
  EXPECT_EQ(textOf(b), "one <&AB a\r\nb\n") << "line ends become LF, a character reference keeps its CR";
  // Without an output pointer the call only asks whether the attribute exists, under its name as
  // written, prefix included.
  EXPECT_TRUE(attribute(b, "s:id"));
  // The processing instruction between b and c is not an element, so it is stepped over.
  const XElem* c = nextElement(b);
  ASSERT_TRUE(c);
  EXPECT_EQ(nameOf(c), "c");
  EXPECT_EQ(nextElement(c), nullptr);
}

TEST(XmlReader, TellsWhetherTheFirstChildIsACdataSection) {
  std::string inner;
  auto doc =
      read("<r><a><![CDATA[<x>&amp;</x>]]><![CDATA[more]]></a><b> <![CDATA[y]]></b><c><!--c--><![CDATA[]]></c></r>");
  ASSERT_TRUE(doc);
  const XElem* a = firstChildElement(doc->root());
  ASSERT_TRUE(firstChildCdata(a, inner));
  EXPECT_EQ(inner, "<x>&amp;</x>");
  EXPECT_EQ(textOf(a), "<x>&amp;</x>more");
  // The blank before the section in b is a text node of its own and counts as the first child.
  EXPECT_FALSE(firstChildCdata(nextElement(a), inner)) << "white space comes first";
  ASSERT_TRUE(firstChildCdata(nextElement(nextElement(a)), inner)) << "comments are skipped";
  EXPECT_EQ(inner, "");
}

TEST(XmlReader, RefusesWhatIsNotWellFormed) {
  // The byte cases are broken UTF-8 or code points XML forbids: C0 AF is an overlong "/", ED A0 80
  // encodes the surrogate U+D800, and EF BF BF is U+FFFF. The reference &#x110000; lies one above
  // the last Unicode code point.
  const char* bad[] = {
      "",
      "<a>",
      "<a></b>",
      "<a x='1' x='2'/>",
      "<p:a/>",
      "<a p:x='1'/>",
      "<a xmlns:p=''/>",
      "<a>&foo;</a>",
      "<a>&amp</a>",
      "<a>&#0;</a>",
      "<a>&#xD800;</a>",
      "<a>&#x110000;</a>",
      "<a>&#12a;</a>",
      "<!DOCTYPE a><a/>",
      "<a/><b/>",
      "<a/>text",
      "text<a/>",
      "<a>]]></a>",
      "<a b='<'/>",
      "<a b=1/>",
      "<a b='1'c='2'/>",
      "<a\x01/>",
      "<a>\xC3\x28</a>",
      "<a>\xC0\xAF</a>",
      "<a>\xED\xA0\x80</a>",
      "<a>\xEF\xBF\xBF</a>",
      "<?xml version='1.0'?><?xml version='1.0'?><a/>",
      "<a><!-- -- --></a>",
      "<a><!-- never closed</a>",
      "<a><![CDATA[never closed</a>",
      "<a><!ELEMENT a ANY></a>",
      "<?xml version='1.0' encoding='ISO-8859-1'?><a/>",
      "\xFF\xFE<\0a\0/\0>\0",
  };
  for (const char* text : bad) {
    std::string why;
    EXPECT_EQ(parseXml(text, why), nullptr) << "accepted: " << text;
  }
}

TEST(XmlReader, LimitsHoldWhileReading) {
  // ok sits exactly at a limit and tooMuch one above it. The root counts as an element, hence
  // kMaxElements - 1 children in ok. The namespace case declares on siblings that close at once,
  // so the limit covers the whole document, not just the bindings in scope; its texts must also
  // stay within kMaxElements.
  struct Case {
    const char* label;
    std::string ok, tooMuch;
  } cases[] = {
      {"depth", repeat("<a>", kMaxDepth) + repeat("</a>", kMaxDepth),
       repeat("<a>", kMaxDepth + 1) + repeat("</a>", kMaxDepth + 1)},
      {"attributes",
       "<a" +
           [] {
             std::string s;
             // The names are numbered (a0, a1 and so on) because a repeated name would be refused
             // as a duplicate, whatever the limit.
             for (int i = 0; i < kMaxAttributes; ++i) s += " a" + std::to_string(i) + "=''";
             return s;
           }() +
           "/>",
       "<a" +
           [] {
             std::string s;
             // Running up to and including kMaxAttributes gives one attribute more than allowed.
             for (int i = 0; i <= kMaxAttributes; ++i) s += " a" + std::to_string(i) + "=''";
             return s;
           }() +
           "/>"},
      {"elements", "<r>" + repeat("<a/>", kMaxElements - 1) + "</r>", "<r>" + repeat("<a/>", kMaxElements) + "</r>"},
      {"namespace declarations", "<r>" + repeat("<a xmlns:p='u'/>", kMaxNamespaceDeclarations) + "</r>",
       "<r>" + repeat("<a xmlns:p='u'/>", kMaxNamespaceDeclarations + 1) + "</r>"},
  };
  for (const Case& k : cases) {
    std::string why;
    EXPECT_NE(parseXml(k.ok, why), nullptr) << k.label << ": " << why;
    // Only the refusal is checked, not its reason, so a tooMuch text must break no other rule.
    EXPECT_EQ(parseXml(k.tooMuch, why), nullptr) << k.label;
  }
}

TEST(XmlReader, NamespaceBindingsEndWithTheirElement) {
  std::string why;
  EXPECT_NE(parseXml("<r><a xmlns:p='u'><p:b/></a><c xmlns:p='v'><p:d/></c></r>", why), nullptr) << why;
  // The binding of p ended with its sibling a, which leaves p:b with an undeclared prefix.
  EXPECT_EQ(parseXml("<r><a xmlns:p='u'/><p:b/></r>", why), nullptr);
  auto doc = read("<r xmlns:p='outer'><a xmlns:p='inner'><p:x/></a><p:y/></r>");
  ASSERT_TRUE(doc);
  const XElem* a = firstChildElement(doc->root());
  EXPECT_EQ(namespaceOf(firstChildElement(a)), "inner");
  // After a closes, the outer binding that it shadowed applies again.
  EXPECT_EQ(namespaceOf(nextElement(a)), "outer");
}

// The rules of XML 1.0 and its namespaces beyond the tags: names, reserved
// prefixes and namespaces, attributes unique by namespace, processing
// instructions, the declaration; and "<!DOCTYPE" where it is only text.
TEST(XmlReader, NamesNamespacesAndDeclarationAsXmlSays) {
  // In the fourth text p:x, q:x and x are three different attributes: two namespaces, and none for
  // the name without a prefix. A target may begin with "xml", as in xml-stylesheet; only the bare
  // word is reserved, in any mix of case.
  const char* good[] = {
      "<?xml version='1.0' encoding='utf-8' standalone='yes'?><a/>",
      "<?xml version=\"1.1\"?><a/>",
      "<a xml:lang='en' xmlns:xml='http://www.w3.org/XML/1998/namespace'/>",
      "<a xmlns:p='urn:u' xmlns:q='urn:v' p:x='1' q:x='2' x='3'/>",
      "<\xC3\xA9l\xC3\xA8ve\xC2\xB7/>",
      "<a><?pi-x data?><?xml-stylesheet href='s'?></a>",
      "<a><!-- <!DOCTYPE a> --></a>",
      "<a><![CDATA[<!DOCTYPE a>]]></a>",
      "<a><?pi <!DOCTYPE a>?></a>",
      "<a b='&lt;!DOCTYPE a&gt;'/>",
  };
  for (const char* text : good) {
    std::string why;
    EXPECT_NE(parseXml(text, why), nullptr) << text << ": " << why;
  }
  // In the first text p and q name the same namespace, so p:x and q:x are one attribute given
  // twice. C3 97 is the multiplication sign U+00D7, which no XML name may contain, whereas the
  // middle dot C2 B7 accepted above may stand anywhere but first.
  const char* bad[] = {
      "<a xmlns:p='urn:u' xmlns:q='urn:u' p:x='1' q:x='2'/>",
      "<a xmlns:xml='urn:x'/>",
      "<a xmlns:x='http://www.w3.org/XML/1998/namespace'/>",
      "<a xmlns='http://www.w3.org/XML/1998/namespace'/>",
      "<a xmlns:x='http://www.w3.org/2000/xmlns/'/>",
      "<:a/>",
      "<a:b:c xmlns:a='u'/>",
      "<p:1a xmlns:p='u'/>",
      "<-a/>",
      "<a\xC3\x97/>",
      "<a b:='1'/>",
      "<a><?p:i?></a>",
      "<a><?XmL x?></a>",
      "<a><?pi\xC3\x97?></a>",
      "<?xml?><a/>",
      "<?xml version='2.0'?><a/>",
      "<?xml version='1.'?><a/>",
      "<?xml encoding='UTF-8' version='1.0'?><a/>",
      "<?xml version='1.0' standalone='maybe'?><a/>",
      "<?xml version='1.0'encoding='UTF-8'?><a/>",
      "<!DOCTYPE a><a/>",
      "<a><!DOCTYPE a></a>",
  };
  for (const char* text : bad) {
    std::string why;
    EXPECT_EQ(parseXml(text, why), nullptr) << "accepted: " << text;
  }
}

}  // namespace
