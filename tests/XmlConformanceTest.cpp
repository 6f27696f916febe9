// The reply parser held to libxml2: every text of the table goes through
// both entry points (byte string and in place) and through libxml2, and the
// verdicts and trees must agree, except for what the parser refuses or
// tolerates on purpose (marked in the table).
#include <gtest/gtest.h>

#include <string>

#include "support/XmlReference.h"

using jextest::XmlReading;

namespace {

// What a row expects of the two parsers. Only kAgree compares the tree with libxml2's; the other
// three pin down both verdicts, so a row also fails when libxml2 itself starts to judge the text
// differently.
enum Expect {
  kAgree,             // same verdict; same tree when accepted
  kOurRefusal,        // libxml2 accepts; the parser refuses on purpose
  kTolerated,         // libxml2 refuses raw characters that the parser keeps
  kLenientReference,  // XML refuses what libxml2 2.9 accepts; the parser follows XML
};

// One row of a table. The text is a std::string and not a char pointer so that it can hold NUL
// bytes, and a row that names no expectation means kAgree.
struct Case {
  const char* what;
  std::string text;
  Expect expect = kAgree;
};

// Verdicts are compared by these names so that a failure prints words and not numbers.
std::string verdictName(XmlReading::Verdict v) {
  return v == XmlReading::kAccepted ? "accepted" : v == XmlReading::kRefused ? "refused" : "refused on purpose";
}

// Runs one text through three readings and compares them. All checks are EXPECTs, so one call can
// report several differences and the remaining rows still run.
void checkCase(const Case& c) {
  // Puts the row's title and text into each failure message, since the line number alone would be
  // the same for every row.
  SCOPED_TRACE(std::string(c.what) + ": " + c.text);
  const XmlReading ref = jextest::readWithLibxml2(c.text);
  const XmlReading bytes = jextest::readWithJex(c.text, false);
  const XmlReading inPlace = jextest::readWithJex(c.text, true);
  // The two entry points must agree whatever the row expects, so the switch below needs to look at
  // bytes only.
  EXPECT_EQ(verdictName(bytes.verdict), verdictName(inPlace.verdict)) << bytes.error << " / " << inPlace.error;
  // Compared for refused texts as well: both entry points must leave the same tree value after a
  // refusal.
  EXPECT_EQ(bytes.tree, inPlace.tree);
  switch (c.expect) {
    case kAgree:
      // The reference is reduced to accepted or refused, so a kAgree row fails if the parser
      // answers "refused on purpose", even when libxml2 refuses too. Such a text has to break an
      // XML rule, not one of the parser's own limits.
      EXPECT_EQ(verdictName(bytes.verdict),
                verdictName(ref.verdict == XmlReading::kAccepted ? XmlReading::kAccepted : XmlReading::kRefused))
          << "libxml2: " << ref.error << "; ours: " << bytes.error;
      // After a refusal by libxml2 there is no reference tree worth comparing.
      if (ref.verdict == XmlReading::kAccepted) {
        EXPECT_EQ(bytes.tree, ref.tree);
      }
      break;
    case kLenientReference:
      EXPECT_EQ(verdictName(ref.verdict), verdictName(XmlReading::kAccepted));
      // A plain refusal is required here, because the text breaks XML itself.
      EXPECT_EQ(verdictName(bytes.verdict), verdictName(XmlReading::kRefused)) << bytes.error;
      break;
    case kOurRefusal:
      EXPECT_EQ(verdictName(ref.verdict), verdictName(XmlReading::kAccepted)) << ref.error;
      // Here the verdict must be the deliberate one; a plain refusal would mean that the parser
      // took a well-formed text for a broken one.
      EXPECT_EQ(verdictName(bytes.verdict), verdictName(XmlReading::kRefusedOnPurpose)) << bytes.error;
      break;
    case kTolerated:
      EXPECT_EQ(verdictName(ref.verdict), verdictName(XmlReading::kRefused));
      // libxml2 gives no tree for these texts, so what the parser keeps is checked only between
      // its two entry points.
      EXPECT_EQ(verdictName(bytes.verdict), verdictName(XmlReading::kAccepted)) << bytes.error;
      break;
  }
}

// Gives depth elements one inside the other: nested(2) is <e><e></e></e>. The root counts as the
// first level.
std::string nested(int depth) {
  std::string t;
  for (int i = 0; i < depth; ++i) t += "<e>";
  for (int i = 0; i < depth; ++i) t += "</e>";
  return t;
}

}  // namespace

TEST(XmlConformance, DeclarationAndByteOrderMark) {
  // The UTF-8 byte order mark, kept as a separate string so that it can be put before any text.
  const std::string bom = "\xEF\xBB\xBF";
  // A declaration may stand only at the very start, or directly after the byte order mark; after a
  // blank it is a processing instruction with the reserved target xml. Its parts have a fixed
  // order (version, encoding, standalone) with a blank before each. The ISO-8859-1 row has plain
  // ASCII content, so the parser's refusal comes from the declared name and not from any byte it
  // could not read.
  const Case cases[] = {
      {"BOM and declaration", bom + "<?xml version='1.0' encoding='UTF-8'?><r/>"},
      {"BOM alone", bom + "<r/>"},
      {"declaration with all three", "<?xml version=\"1.0\" encoding=\"utf-8\" standalone='yes' ?>\n<r/>"},
      {"version 1.1 is a version 1.x", "<?xml version='1.1'?><r/>"},
      {"blanks before the declaration", " <?xml version='1.0'?><r/>"},
      {"declaration after the BOM and a blank", bom + " <?xml version='1.0'?><r/>"},
      {"declaration twice", "<?xml version='1.0'?><?xml version='1.0'?><r/>"},
      {"declaration after the element", "<r/><?xml version='1.0'?>"},
      {"declaration without version", "<?xml encoding='UTF-8'?><r/>"},
      {"version 2.0", "<?xml version='2.0'?><r/>"},
      {"version 1. without a digit", "<?xml version='1.'?><r/>", kLenientReference},
      {"mismatched quotes", "<?xml version='1.0\"?><r/>"},
      {"encoding before version", "<?xml encoding='UTF-8' version='1.0'?><r/>"},
      {"standalone before encoding", "<?xml version='1.0' standalone='no' encoding='UTF-8'?><r/>"},
      {"standalone maybe", "<?xml version='1.0' standalone='maybe'?><r/>"},
      {"no blank between pseudo-attributes", "<?xml version='1.0'encoding='UTF-8'?><r/>"},
      {"no blank before standalone", "<?xml version='1.0' encoding='UTF-8'standalone='no'?><r/>", kLenientReference},
      {"no blank before standalone, after a BOM",
       bom + "<?xml version=\"1.0\" encoding=\"UTF-8\"standalone=\"no\"?><r/>", kLenientReference},
      {"encoding name starting with a digit", "<?xml version='1.0' encoding='8UTF'?><r/>"},
      {"upper-case XML declaration", "<?XML version='1.0'?><r/>"},
      {"empty declaration", "<?xml?><r/>"},
      {"another encoding", "<?xml version='1.0' encoding='ISO-8859-1'?><r>abc</r>", kOurRefusal},
  };
  // The loop goes on after a failing row, so one run shows every row that differs.
  for (const Case& c : cases) checkCase(c);
}

// No row here names an expectation, so libxml2 decides each verdict and the titles only say what
// is tried. For accepted texts the trees must match as well.
TEST(XmlConformance, NamesAndNamespaces) {
  // Attributes can be compared for duplicates only after all declarations of the start tag are
  // known, since a declaration may follow its use. With a and b both bound to urn:u, a:x and b:x
  // are the same attribute; bound to urn:u and urn:v they are two. An empty name is allowed for
  // the default namespace but not for a prefix. The name rows go by code point, not by byte: CD BE
  // is 0x0D * 64 + 0x3E = U+037E.
  const Case cases[] = {
      {"bound prefixes", "<p:r xmlns:p='urn:p' xmlns='urn:d' p:a='1' b='2'><e xmlns=''/><p:e/></p:r>"},
      {"prefix undeclared", "<r xmlns:p='urn:p'><e xmlns:p=''><p:x/></e></r>"},
      {"prefix undeclared, unused", "<r xmlns:p=''/>"},
      {"xml prefix used undeclared", "<r xml:lang='en'/>"},
      {"xml prefix declared rightly", "<r xmlns:xml='http://www.w3.org/XML/1998/namespace'/>"},
      {"xml prefix bound elsewhere", "<r xmlns:xml='urn:x'/>"},
      {"xml namespace under another prefix", "<r xmlns:x='http://www.w3.org/XML/1998/namespace'/>"},
      {"xml namespace as the default", "<r xmlns='http://www.w3.org/XML/1998/namespace'/>"},
      {"xmlns prefix declared", "<r xmlns:xmlns='urn:x'/>"},
      {"xmlns namespace bound", "<r xmlns:x='http://www.w3.org/2000/xmlns/'/>"},
      {"xmlns namespace as the default", "<r xmlns='http://www.w3.org/2000/xmlns/'/>"},
      {"element prefixed xmlns", "<xmlns:r/>"},
      {"one attribute through two prefixes", "<r xmlns:a='urn:u' xmlns:b='urn:u' a:x='1' b:x='2'/>"},
      {"same local name, two namespaces", "<r xmlns:a='urn:u' xmlns:b='urn:v' a:x='1' b:x='2'/>"},
      {"prefixed and unprefixed", "<r xmlns:a='urn:u' a:x='1' x='2'/>"},
      {"same declaration twice", "<r xmlns:a='urn:u' xmlns:a='urn:u'/>"},
      {"prefix rebound inside", "<p:r xmlns:p='urn:1'><p:e xmlns:p='urn:2' p:a='1'/><p:e/></p:r>"},
      {"colon first", "<:r/>"},
      {"colon last", "<r: xmlns:r='u'/>"},
      {"two colons", "<a:b:c xmlns:a='u'/>"},
      {"local part starting with a digit", "<p:1r xmlns:p='u'/>"},
      {"prefix starting with a digit", "<1p:r xmlns:1p='u'/>"},
      {"attribute colon last", "<r a:='1'/>"},
      {"name starting with a hyphen", "<-r/>"},
      {"name with a dot and digits", "<r.1-2_x/>"},
      {"non-ASCII name characters", "<\xC3\xA9l\xC3\xA8ve\xC2\xB7\xCC\x81/>"},
      {"multiplication sign in a name", "<a\xC3\x97/>"},
      {"U+037E is no name character", "<a\xCD\xBE/>"},
      {"U+10000 starts a name", "<\xF0\x90\x80\x80/>"},
      {"an empty namespace name as the default", "<r xmlns=''/>"},
      {"a reference in a namespace name", "<p:r xmlns:p='urn:a&amp;b&#x41;' p:x='1'/>"},
      {"a namespace name that is no URI", "<p:r xmlns:p='a b]]&gt;c'/>"},
      {"end tag names another element", "<a><b></a></b>"},
      {"end tag with blanks", "<a></a \n>"},
  };
  for (const Case& c : cases) checkCase(c);
}

// Where XML changes characters, the accepted rows test the changed text, because the trees are
// compared and not just the verdicts.
TEST(XmlConformance, ContentCommentsAndInstructions) {
  const Case cases[] = {
      {"text, CDATA and references merged", "<r>a<![CDATA[<b>&amp;]]>&lt;&#x41;&#66;c</r>"},
      {"]]> in text", "<r>a]]>b</r>"},
      {"]] and > apart", "<r>a]]b>c]</r>"},
      {"]]> in an attribute", "<r a=']]>'/>"},
      {"-- in a comment", "<r><!-- a -- b --></r>"},
      {"comment ending in -", "<r><!-- a ---></r>"},
      {"empty comment", "<r><!----></r>"},
      {"comment with single hyphens", "<r><!--a-b - c--></r>"},
      {"< in an attribute value", "<r a='x<y'/>"},
      {"> and the other quote in a value", "<r a='x>\"y' b=\"'\"/>"},
      {"no blank between attributes", "<r a='1'b='2'/>"},
      {"unquoted attribute", "<r a=1/>"},
      {"attribute without a value", "<r a/>"},
      {"PI target with a colon", "<r><?a:b data?></r>"},
      {"PI target xml", "<r><?xml data?></r>"},
      {"PI target XmL", "<r><?XmL data?></r>"},
      {"PI target xml-stylesheet", "<?xml-stylesheet href='a'?><r/>"},
      {"PI target xmlx", "<r><?xmlx?></r>"},
      {"PI without data", "<r><?pi?></r>"},
      {"PI without a blank before data", "<r><?pi\xC3\x97?></r>"},
      {"PI with line ends", "<r><?pi a\r\nb\rc\n?></r>"},
      {"PI data with ?",
       "<r><?pi a?b ?c?"
       "?></r>"},
      {"text line ends", "<r>a\r\nb\rc\r\r\nd</r>"},
      {"comment line ends", "<r><!--a\r\nb\rc--></r>"},
      {"CDATA line ends", "<r><![CDATA[a\r\nb\rc]]></r>"},
      {"attribute blanks and line ends", "<r a='x\ty\r\nz\rw\nv&#9;&#10;&#13;&#32;'/>"},
      {"comments and PIs beside the element", "<!--c--><?p d?>\n<r/>\n<!--e--><?q?>\n"},
      {"text after the element", "<r/>x"},
      {"text before the element", "x<r/>"},
      {"a NUL before the last >", std::string("<r/\0>", 5)},
      {"a NUL after the element", std::string("<r/>\0", 5), kLenientReference},
      {"a NUL in text", std::string("<r>a\0b</r>", 10)},
      {"second element", "<r/><s/>"},
      {"CDATA after the element", "<r/><![CDATA[x]]>"},
      {"unclosed", "<r><e></e>"},
      {"unclosed comment", "<r><!-- </r>"},
      {"unknown entity", "<r>&nbsp;</r>"},
      {"reference to a control", "<r>&#1;</r>"},
      {"reference to U+FFFE", "<r>&#xFFFE;</r>"},
      {"reference in upper case X", "<r>&#X41;</r>"},
      {"malformed markup", "<r><!foo></r>"},
      {"empty text", ""},
      {"only blanks", " \n"},
      {"overlong UTF-8", "<r>\xC0\xAF</r>"},
      {"encoded surrogate", "<r>\xED\xA0\x80</r>"},
      {"truncated UTF-8", "<r>\xE2\x82</r>"},
      {"beyond U+10FFFF", "<r>\xF4\x90\x80\x80</r>"},
      {"U+FFFD and astral text", "<r a='\xEF\xBF\xBD'>\xF0\x9F\x98\x80</r>"},
      {"DEL and C1 controls are characters", "<r a='\x7F\xC2\x85'>\x7F\xC2\x80</r>"},
  };
  for (const Case& c : cases) checkCase(c);
}

// Marks where the parser leaves XML on purpose, and has a neighbouring kAgree row for most of
// these exceptions to show where it ends.
TEST(XmlConformance, DeliberateRefusalsAndTolerance) {
  // The nesting limit is tested on both sides: 256 levels agree with libxml2, and 257 are refused
  // on purpose. Raw controls, U+FFFE and U+FFFF are tolerated just in text, CDATA and attribute
  // values. The first control literal is split after \x01 because a hex escape takes every hex
  // digit that follows, and \x01b would be the single character 0x1B. The attribute row writes
  // &lt; because a raw < is not allowed in a value.
  const Case cases[] = {
      {"document type", "<!DOCTYPE r><r/>", kOurRefusal},
      {"document type with an entity", "<!DOCTYPE r [<!ENTITY e 'x'>]><r>&e;</r>", kOurRefusal},
      {"nesting at the limit", nested(256)},
      {"nesting beyond the limit", nested(257), kOurRefusal},
      {"raw control in text",
       "<r>a\x01"
       "b\x1F</r>",
       kTolerated},
      {"raw control in an attribute", "<r a='\x0B'/>", kTolerated},
      {"raw control in CDATA", "<r><![CDATA[\x0C]]></r>", kTolerated},
      {"U+FFFE and U+FFFF in text", "<r>\xEF\xBF\xBE\xEF\xBF\xBF</r>", kTolerated},
      // Only text and values: elsewhere they stay refused, as XML says.
      {"raw control in a comment", "<r><!--\x01--></r>"},
      {"raw control in a PI", "<r><?pi \x01?></r>"},
      {"raw control in a name", "<r\x01/>"},
      {"U+FFFF in a name", "<r\xEF\xBF\xBF/>"},
      {"U+FFFE in a comment", "<r><!--\xEF\xBF\xBE--></r>"},
      // Inside a comment, a CDATA section or a PI it is only text.
      {"DOCTYPE in a comment", "<r><!--<!DOCTYPE r>--></r>"},
      {"DOCTYPE in CDATA", "<r><![CDATA[<!DOCTYPE r>]]></r>"},
      {"DOCTYPE in an attribute", "<r a='&lt;!DOCTYPE'/>"},
  };
  // Each deliberate difference is checked in both directions, so a row must be changed here when
  // the parser's rule changes.
  for (const Case& c : cases) checkCase(c);
}
