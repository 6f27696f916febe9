// JexString: storage and assignment rules, bounded copies, own tag name,
// Base64, code-page conversion and its XML form.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "jex/value/JexString.h"
#include "jex/value/internal/Base64.h"
#include "jex/value/internal/LocalText.h"
#include "support/XmlFixture.h"

using namespace jextest;

TEST(JexStringStorage, AssignmentRules) {
  JexString a("abc");
  a.setTagName("iName");
  a.setNull(true);

  JexString copy(a);
  char tag[100];
  copy.getTagName(tag);
  EXPECT_STREQ(tag, "iName");
  EXPECT_TRUE(copy.isNull());
  EXPECT_TRUE(copy == "abc");

  JexString b;
  b = a;  // text, own tag name and null flag
  b.getTagName(tag);
  EXPECT_STREQ(tag, "iName");
  EXPECT_TRUE(b.isNull());

  b = "xyz";  // text; own tag name emptied, null flag cleared
  b.getTagName(tag);
  EXPECT_STREQ(tag, "");
  EXPECT_FALSE(b.isNull());
  EXPECT_EQ(b.length(), 3);

  // Equality is the text alone.
  JexString c("abc");
  EXPECT_TRUE(c == a);
  EXPECT_FALSE(c == b);
  c.setString(nullptr);
  EXPECT_STREQ(c, "");

  // Long texts grow the buffer.
  std::string big(5000, 'q');
  c = big.c_str();
  EXPECT_EQ(c.length(), 5000);
  EXPECT_EQ(std::string(static_cast<const char*>(c)), big);
}

// A text set from a pointer into its own characters (a suffix of itself)
// keeps exactly that suffix, short or long.
TEST(JexStringStorage, SetStringFromItsOwnCharacters) {
  JexString s("prefix:value");
  s.setString(static_cast<const char*>(s) + 7);
  EXPECT_STREQ(s, "value");
  std::string big = std::string(3000, 'a') + std::string(3000, 'b');
  JexString t(big.c_str());
  t.setString(static_cast<const char*>(t) + 1500);
  EXPECT_EQ(std::string(static_cast<const char*>(t)), big.substr(1500));
  t.setString(static_cast<const char*>(t));
  EXPECT_EQ(t.length(), 4500);
}

TEST(JexStringStorage, GetCharsLimits) {
  char buffer[8];
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(JexString("abcde").getChars(buffer, 5), nullptr);
  EXPECT_EQ(buffer[0], 'x');
  EXPECT_EQ(JexString("abcd").getChars(buffer, 5), buffer);
  EXPECT_STREQ(buffer, "abcd");
  char* copy = JexString("dup").getChars();
  EXPECT_STREQ(copy, "dup");
  JexString::disposeChars(copy);
}

TEST(JexStringStorage, TagNamesAreCutToFit) {
  JexString s;
  std::string longName(150, 'n');
  s.setTagName(longName.c_str());
  char tag[100];
  s.getTagName(tag);
  EXPECT_EQ(std::string(tag), std::string(99, 'n'));
}

// Names short enough to be kept in place and longer ones with a buffer of
// their own read back the same, through copies and assignments, also when a
// name is set from the object's own.
TEST(JexStringStorage, TagNamesOfEveryLength) {
  for (std::size_t n : {0, 1, 29, 30, 31, 32, 98, 99}) {
    const std::string name(n, 'x');
    JexString s;
    s.setTagName(name.c_str());
    BaseConstruct& base = s;
    base.setTagName((name + "b").c_str());
    JexString copy(s);
    JexString assigned;
    assigned.setTagName("old");
    assigned = s;
    char tag[100];
    for (JexString* t : {&s, &copy, &assigned}) {
      t->getTagName(tag);
      EXPECT_EQ(std::string(tag), name) << n;
    }
    static_cast<BaseConstruct&>(copy).getTagName(tag);
    EXPECT_EQ(std::string(tag), (name + "b").substr(0, 99)) << n;
    s.getTagName(tag);
    s.setTagName(tag);  // from a copy of its own
    s.getTagName(tag);
    EXPECT_EQ(std::string(tag), name) << n;
  }
}

TEST(Base64, Table) {
  struct Case {
    const char* plain;
    const char* encoded;
  };
  const Case cases[] = {{"", ""}, {"a", "YQ=="}, {"ab", "YWI="}, {"abc", "YWJj"}, {"abcd", "YWJjZA=="}};
  for (const Case& c : cases) {
    char* e = base64Encode(c.plain, static_cast<unsigned>(std::strlen(c.plain)));
    EXPECT_STREQ(e, c.encoded);
    delete[] e;
    int n = -1;
    char* d = base64Decode(c.encoded, &n);
    EXPECT_STREQ(d, c.plain);
    EXPECT_EQ(n, static_cast<int>(std::strlen(c.plain)));
    delete[] d;
  }
}

TEST(Base64, MalformedInput) {
  int n = -1;
  char* d = base64Decode("YWJjYQ", &n);  // trailing partial group ignored
  EXPECT_EQ(n, 3);
  EXPECT_STREQ(d, "abc");
  delete[] d;
  d = base64Decode("=AAA", &n);  // "=" first: the group yields nothing
  EXPECT_EQ(n, 0);
  delete[] d;
  d = base64Decode("YW Jj", &n);  // a blank is not skipped: garbled bytes, no error
  EXPECT_EQ(n, 3);
  EXPECT_NE(std::string(d, 3), "abc");
  delete[] d;
  char* empty = base64Encode(nullptr, 5);
  EXPECT_STREQ(empty, "");
  delete[] empty;
}

TEST(Base64, JexStringCopies) {
  JexString plain("abc");
  JexString* b = plain.ToBase64();
  EXPECT_STREQ(*b, "YWJj");
  JexString* back = b->FromBase64();
  EXPECT_STREQ(*back, "abc");
  JexString* short_ = plain.FromBase64();  // nothing decodes: a copy of the text
  EXPECT_STREQ(*short_, "abc");
  JexString withZero("AGI=");  // decodes to "\0b": cut at the zero byte
  JexString* cut = withZero.FromBase64();
  EXPECT_STREQ(*cut, "");
  delete b;
  delete back;
  delete short_;
  delete cut;
}

TEST(JexStringConversion, Utf8AndBack) {
  JexString s("Mu\x96oz \x8E");
  s.convertToUTF8();
  EXPECT_STREQ(s, "Mu\xC3\xB1oz \xC3\xA9");
  s.convertToMultiByte();
  EXPECT_STREQ(s, "Mu\x96oz \x8E");
}

// The helpers for callers that hold UTF-8: local text (Mac OS Roman) in the
// object, UTF-8 out of it; what local text cannot hold becomes '?'.
TEST(JexStringConversion, FromAndToUtf8) {
  struct Case {
    const char* utf8;
    const char* local;
    const char* back;  // toUTF8 of the local text
  };
  const Case cases[] = {
      {"plain ASCII", "plain ASCII", "plain ASCII"},
      {"Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9"
       "e f\xC3\xBCr Zo\xC3\xAB",
       "Cr\x8Fme br\x9El\x8E"
       "e f\x9Fr Zo\x91",
       "Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9"
       "e f\xC3\xBCr Zo\xC3\xAB"},
      {"\xE2\x82\xAC 5 \xE2\x80\x94 \xCF\x80", "\xDB 5 \xD1 \xB9", "\xE2\x82\xAC 5 \xE2\x80\x94 \xCF\x80"},
      {"\xE6\x97\xA5 \xF0\x9F\x98\x80", "? ?", "? ?"},      // no local form
      {"bad \xC3 end \xFF", "bad ? end ?", "bad ? end ?"},  // invalid sequences
      {"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    const JexString text = JexString::fromUTF8(c.utf8);
    EXPECT_STREQ(text, c.local);
    EXPECT_FALSE(text.isNull());
    EXPECT_EQ(text.toUTF8(), c.back);
    EXPECT_STREQ(JexString::fromUTF8(std::string(c.utf8)), c.local);
  }
  EXPECT_STREQ(JexString::fromUTF8(static_cast<const char*>(nullptr)), "");

  // Every local byte has a UTF-8 form and comes back as it was.
  std::string all;
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  const JexString local(all.c_str());
  EXPECT_STREQ(JexString::fromUTF8(local.toUTF8()), all.c_str());
}
class JexStringXml : public XmlTest {};

TEST_F(JexStringXml, EncodeUsesTheOwnTagName) {
  DOM_Element root;
  DOM_Document doc = makeDocument("r", &root);
  JexString s("a<b");
  s.setTagName("iName");
  static_cast<BaseConstruct&>(s).setTagName("ignored");
  s.encode(root);
  JexString n;
  n.setTagName("iNull");
  n.setNull(true);
  n.encode(root);
  EXPECT_EQ(writeXml(root), "<r><iName>a&lt;b</iName><iNull xsi:null=\"1\"/></r>");

  BaseConstruct::setIsInVector(true);
  DOM_Element inList;
  DOM_Document doc2 = makeDocument("r", &inList);
  n.encode(inList);  // a null text writes nothing inside a list
  s.encode(inList);  // and a text is still written in place
  BaseConstruct::setIsInVector(false);
  EXPECT_EQ(writeXml(inList), "<r><iName>a&lt;b</iName></r>");
}

TEST_F(JexStringXml, DecodeRules) {
  DOM_Element root;
  DOM_Document doc = makeDocument("r", &root);
  DOM_Element empty = doc.createElement("iName");
  root.appendChild(empty);
  JexString s("previous");
  s.decode(empty);  // no children: the text stays
  EXPECT_STREQ(s, "previous");
  s.decode(DOM_Element());  // a missing member: the text stays
  EXPECT_STREQ(s, "previous");
  DOM_Element cdata = doc.createElement("iName");
  cdata.appendChild(doc.createCDATASection("in \x8E cdata"));
  s.decode(cdata);
  EXPECT_STREQ(s, "in \x8E cdata");
  EXPECT_FALSE(s.isNull());
}

// Where a text comes from travels with it: copies and assignments keep the
// mark of local text the library made; the caller's own bytes clear it.
TEST(JexStringLocalMark, TravelsWithCopiesAndClearsOnTheCallersBytes) {
  const JexString made = JexString::fromUTF8("\xC3\xA9");
  EXPECT_TRUE(JexStringAccess::isLocalText(made));
  const JexString copy(made);
  JexString assigned;
  assigned = made;
  EXPECT_TRUE(JexStringAccess::isLocalText(copy));
  EXPECT_TRUE(JexStringAccess::isLocalText(assigned));
  EXPECT_STREQ(assigned, "\x8E");

  JexString own("x");
  EXPECT_FALSE(JexStringAccess::isLocalText(own));
  own.convertToMultiByte();
  EXPECT_TRUE(JexStringAccess::isLocalText(own));
  own.convertToUTF8();
  EXPECT_FALSE(JexStringAccess::isLocalText(own));
  assigned = "mine";
  EXPECT_FALSE(JexStringAccess::isLocalText(assigned));
  JexString set(made);
  set.setString("mine");
  EXPECT_FALSE(JexStringAccess::isLocalText(set));
  // Growing the text keeps the mark apart from the buffer's size.
  JexString grown(made);
  JexString longText(std::string(5000, 'a').c_str());
  JexStringAccess::copyText(grown, longText);
  JexStringAccess::markLocalText(grown);
  EXPECT_EQ(grown.length(), 5000);
  EXPECT_TRUE(JexStringAccess::isLocalText(grown));
}
