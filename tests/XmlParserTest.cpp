// The closed reply parser: what it refuses (entities beyond the predefined
// ones, unbound prefixes, repeated attributes, a second document element,
// text outside it), what it resolves (references, line ends, attribute
// white space), and replies built to be slow (many attributes, many
// siblings), which it reads in time linear in their size.
#include <gtest/gtest.h>

#include <string>

#include "jex/JexClientLib.h"
#include "jex/dom/internal/XmlParser.h"
#include "support/ScriptedServer.h"
#include "support/XmlFixture.h"

using namespace jextest;

namespace {

bool refused(const std::string& text) {
  try {
    jex::detail::parseXmlBytes(text.data(), text.size());
  } catch (const jex::detail::XmlParseError&) {
    return true;
  }
  return false;
}

std::string attributes(int n, const char* last) {
  std::string text = "<r";
  for (int i = 0; i < n; ++i) text += " a" + std::to_string(i) + "=\"v\"";
  return text + last + "/>";
}

}  // namespace

TEST(XmlParser, RefusesWhatAReplyCannotHold) {
  const char* const cases[] = {
      "<r>&foo;</r>",                   // an entity nobody declared
      "<r a=\"&foo;\"/>",               // the same in an attribute
      "<r>a & b</r>",                   // a bare ampersand
      "<r>&amp</r>",                    // a reference without its end
      "<r>&#0;</r>",                    // no character
      "<r>&#xD800;</r>",                // a surrogate
      "<r>&#x110000;</r>",              // beyond Unicode
      "<r>&#x;</r>",                    // no digits
      "<p:r/>",                         // an unbound element prefix
      "<r p:a=\"1\"/>",                 // an unbound attribute prefix
      "<r xmlns:p=\"u\"/><p:e/>",       // a prefix bound only in a finished element
      "<r a=\"1\" a=\"2\"/>",           // an attribute twice
      "<r><e/></r><s/>",                // a second document element
      "<r/>tail",                       // text after the document element
      "",                               // no document element
      "<!DOCTYPE r><r/>",               // a document type, even an empty one
      "<r><a:b:c xmlns:a=\"u\"/></r>",  // two colons
  };
  for (const char* text : cases) EXPECT_TRUE(refused(text)) << text;
  EXPECT_TRUE(refused(attributes(20, " a7=\"again\"")));
  EXPECT_THROW(jex::detail::parseXmlBytes("<!DOCTYPE r><r/>", 16), jex::detail::DoctypeRefused);
}

TEST(XmlParser, ResolvesReferencesLineEndsAndAttributeBlanks) {
  const std::string text =
      "<r xmlns:p=\"urn:p\" p:a=\"x&#9;y&#xD;z\tw\r\nv\">"
      "<e>&lt;&gt;&amp;&apos;&quot; &#233;&#x20AC;&#x1F600;</e>"
      "<c><![CDATA[a & b &foo;]]></c><!-- & --><?pi & ?>"
      "<t>one\r\ntwo\rthree</t></r>";
  DOM_Document doc = jex::detail::parseXmlBytes(text.data(), text.size());
  DOM_Element r = doc.getDocumentElement();
  EXPECT_EQ(r.getAttribute("p:a").utf8(), "x\ty\rz w v");
  EXPECT_EQ(r.getFirstElementByTagName("e").getFirstChild().getNodeValue().utf8(),
            "<>&'\" \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  EXPECT_EQ(r.getFirstElementByTagName("c").getFirstChild().getNodeValue().utf8(), "a & b &foo;");
  DOM_Node comment = r.getFirstElementByTagName("c").getNextSibling();
  EXPECT_EQ(comment.getNodeType(), DOM_Node::COMMENT_NODE);
  EXPECT_EQ(comment.getNextSibling().getNodeType(), DOM_Node::PROCESSING_INSTRUCTION_NODE);
  EXPECT_EQ(r.getFirstElementByTagName("t").getFirstChild().getNodeValue().utf8(), "one\ntwo\nthree");
}

// Many attributes on one element are checked for repeats through a set, and
// a reply holding them is read as any other.
TEST(XmlParser, ManyAttributesAreReadAndARepeatFoundInLinearTime) {
  EXPECT_FALSE(refused(attributes(200000, "")));
  EXPECT_TRUE(refused(attributes(200000, " a199999=\"again\"")));

  ScriptedServer server;
  std::string crowded = "<junk";
  for (int i = 0; i < 200000; ++i) crowded += " x" + std::to_string(i) + "=\"1\"";
  crowded += "/>";
  server.replyBody(replyEnvelope("Heartbeat", crowded));
  BrokerProxy proxy(server.url().c_str());
  ConnectionID id{JexString("c-1")};
  EXPECT_EQ(&proxy.Heartbeat(id), &JexResult::errNone);

  // An undeclared entity anywhere makes the reply unreadable.
  server.replyBody(replyEnvelope("Heartbeat", "<note>&nbsp;</note>"));
  EXPECT_EQ(&proxy.Heartbeat(id), &JexResult::errUnknown);
}

TEST(XmlParser, ManySiblingsAndDeclarationsParse) {
  std::string siblings = "<r>";
  for (int i = 0; i < 100000; ++i) siblings += "<e>t</e>";
  siblings += "</r>";
  DOM_Document doc = jex::detail::parseXmlBytes(siblings.data(), siblings.size());
  EXPECT_EQ(doc.getElementsByTagName("e").size(), 100000u);

  // Prefixes declared again and again on nested elements.
  std::string nested;
  for (int i = 0; i < 200; ++i)
    nested += "<p:e xmlns:p=\"urn:" + std::to_string(i) + "\" xmlns:q" + std::to_string(i) + "=\"u\">";
  for (int i = 0; i < 200; ++i) nested += "</p:e>";
  EXPECT_FALSE(refused(nested));
}
