// The scalar values: plain and simple forms, the one-shot simple request,
// reading numbers from untrusted texts, locale independence, copying.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "jex/value/JexScalars.h"
#include "jex/value/internal/Numbers.h"
#include "jex/value/internal/ValueSupport.h"
#include "support/XmlFixture.h"

using namespace jextest;
using jex::detail::formatDouble;
using jex::detail::parseDouble;
using jex::detail::parseInt;

namespace {

constexpr const char* kNs3 = "xmlns:ns3=\"urn:develop-com:javaclass:com.zarq.jex.utils\"";

// The text a scalar writes when encoded in the plain form.
template <class T>
std::string plainText(T value) {
  RequestFrame t;
  value.setTagName("v");
  value.encode(t.request);
  DOM_Element v = t.request.getFirstElementByTagName(DOMString("v"));
  return v.getFirstChild().getNodeValue().transcode();
}

// Decodes value from the element "v" of the text <r>{inner}</r>.
template <class T>
void decodeFrom(T& value, const std::string& inner) {
  DOM_Document doc = parseReply("<r>" + inner + "</r>");
  value.decode(firstElement(doc, "v"));
}

// Switches the process to a German locale (decimal comma) for a scope.
class GermanLocale {
 public:
  GermanLocale() {
    const char* old = std::setlocale(LC_ALL, nullptr);
    fOld = old ? old : "C";
    fActive = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
  }
  ~GermanLocale() { std::setlocale(LC_ALL, fOld.c_str()); }
  bool active() const { return fActive; }

 private:
  std::string fOld;
  bool fActive = false;
};

}  // namespace

class Scalars : public XmlTest {};

TEST_F(Scalars, SimpleFormIsOneShotAndResetsTheTagName) {
  RequestFrame t;
  JexInteger port(8080);
  port.setTagName("iPort");
  port.setSimpleInteger(true);
  port.encode(t.request);

  char tag[100];
  port.getTagName(tag);
  EXPECT_STREQ(tag, "iValue");
  EXPECT_FALSE(port.getSimpleInteger());

  port.setTagName("iPort");
  port.encode(t.request);  // no new request: plain form
  EXPECT_EQ(t.xml(), std::string("<s:Body><req><iPort s:href=\"#sid1\"/><iPort>8080</iPort></req>"
                                 "<ns3:SimpleInteger s:id=\"sid1\" ") +
                         kNs3 + "><iValue>8080</iValue></ns3:SimpleInteger></s:Body>");
}

TEST_F(Scalars, BooleanSimpleFormAndNullForms) {
  RequestFrame t;
  JexBoolean flag(true);
  flag.setTagName("iIsAdmin");
  flag.setSimpleBoolean(true);
  flag.encode(t.request);
  JexInteger nullInt(5);
  nullInt.setNull(true);
  nullInt.setTagName("iPort");
  nullInt.setSimpleInteger(true);
  nullInt.encode(t.request);  // null wins over the simple request, which is still used up
  EXPECT_FALSE(nullInt.getSimpleInteger());
  JexDouble nullDouble(1.0);
  nullDouble.setNull(true);
  nullDouble.setTagName("iD");
  nullDouble.encode(t.request);
  EXPECT_EQ(t.xml(), std::string("<s:Body><req><iIsAdmin s:href=\"#sid1\"/><iPort xsi:null=\"1\"/>"
                                 "<iD xsi:null=\"1\"/></req><ns3:SimpleBoolean s:id=\"sid1\" ") +
                         kNs3 + "><iValue>1</iValue></ns3:SimpleBoolean></s:Body>");
}

TEST_F(Scalars, InsideListsSimpleFormIsInPlaceAndNullWritesNothing) {
  RequestFrame t;
  jex::detail::InVectorScope inVector;
  JexInteger port(8080);
  port.setTagName("iPort");
  port.setSimpleInteger(true);
  port.encode(t.request);
  JexBoolean absent;
  absent.setNull(true);
  absent.setTagName("iFlag");
  absent.encode(t.request);
  EXPECT_EQ(t.xml(), "<s:Body><req><iPort><iValue>8080</iValue></iPort></req></s:Body>");
}

// Flags as peers write them: 1 and 0, and the XML Schema forms true and
// false that SOAP toolkits write.
TEST_F(Scalars, BooleanReadsTrueFalseOneAndZero) {
  struct Case {
    const char* xml;
    bool before;
    bool after;
  };
  const Case cases[] = {
      {"<v>1</v>", false, true},
      {"<v>0</v>", true, false},
      {"<v>true</v>", false, true},
      {"<v>false</v>", true, false},
      {"<v> true\n</v>", false, true},
      {"<v><iValue>true</iValue></v>", false, true},
      {"<v>yes</v>", true, false},  // no digits: 0
      {"<v>2</v>", true, true},     // neither 0 nor 1: kept
      {"<v>2</v>", false, false},
      {"<v>-1</v>", true, true},
      {"<v/>", true, true},  // no children: kept
      {"<v><iValue>1</iValue></v>", false, true},
  };
  for (const Case& c : cases) {
    JexBoolean b(c.before);
    decodeFrom(b, c.xml);
    EXPECT_EQ(b.getBoolean(), c.after) << c.xml << " from " << c.before;
  }
}

TEST_F(Scalars, SimpleValuesFollowTheirReference) {
  DOM_Document doc = parseReply(
      "<r xmlns:s=\"s\" xmlns:ns2=\"n\"><req><iPort s:href=\"#sid4\"/><iAdmin s:href=\"#sid5\"/></req>"
      "<ns2:SimpleInteger s:id=\"sid4\"><iValue>8080</iValue></ns2:SimpleInteger>"
      "<ns2:SimpleBoolean s:id=\"sid5\"><iValue>1</iValue></ns2:SimpleBoolean></r>");
  JexInteger port;
  port.decode(firstElement(doc, "iPort"));
  EXPECT_EQ(port.getInteger(), 8080);
  JexBoolean admin;
  admin.decode(firstElement(doc, "iAdmin"));
  EXPECT_TRUE(admin.getBoolean());
}

TEST_F(Scalars, IntegerTexts) {
  struct Case {
    const char* text;
    int value;
  };
  const Case cases[] = {
      {" -12abc", -12},
      {"+7", 7},
      {"abc", 0},
      {"2147483647", INT_MAX},
      {"2147483648", INT_MAX},
      {"-2147483648", INT_MIN},
      {"-2147483649", INT_MIN},
      {"99999999999999999999999999999", INT_MAX},
      {"-99999999999999999999999999999", INT_MIN},
      {"--5", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parseInt(c.text), c.value) << c.text;
    JexInteger i(99);
    decodeFrom(i, std::string("<v>") + c.text + "</v>");
    EXPECT_EQ(i.getInteger(), c.value) << c.text;
    JexLong l(99);
    decodeFrom(l, std::string("<v>") + c.text + "</v>");
    EXPECT_EQ(l.getLong(), c.value) << c.text;
  }
  EXPECT_EQ(parseInt(""), 0);
  EXPECT_EQ(plainText(JexInteger(-8080)), "-8080");
  EXPECT_EQ(plainText(JexInteger(INT_MIN)), "-2147483648");
  EXPECT_EQ(plainText(JexLong(123)), "123");
}

TEST_F(Scalars, ElementsWithoutChildrenOrNullMarksKeepValueAndNullFlag) {
  JexInteger i(5);
  decodeFrom(i, "<v/>");
  EXPECT_EQ(i.getInteger(), 5);
  i.decode(DOM_Element());
  EXPECT_EQ(i.getInteger(), 5);

  JexLong l(7);
  decodeFrom(l, "<v xmlns:xsi=\"x\" xsi:null=\"1\"/>");
  EXPECT_EQ(l.getLong(), 7);
  EXPECT_FALSE(l.isNull());

  JexInteger marked(3);
  decodeFrom(marked, "<v xmlns:xsi=\"x\" xsi:null=\"1\"/>");
  EXPECT_TRUE(marked.isNull());
  EXPECT_EQ(marked.getInteger(), 3);

  JexDouble d(1.5);
  d.setNull(true);
  decodeFrom(d, "<v>2.5</v>");
  EXPECT_EQ(d.getDouble(), 2.5);
  EXPECT_TRUE(d.isNull());  // decode never clears the null flag
}

TEST_F(Scalars, DoubleTextsIgnoreTheProcessLocale) {
  GermanLocale german;
  if (!german.active()) GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
  char probe[32];
  std::snprintf(probe, sizeof probe, "%f", 1.5);
  ASSERT_STREQ(probe, "1,500000");  // the locale is really in force

  EXPECT_EQ(plainText(JexDouble(2.5)), "2.500000");
  EXPECT_EQ(plainText(JexDouble(-0.1)), "-0.100000");
  EXPECT_EQ(plainText(JexDouble(1.5)), "1.500000");
  JexDouble d;
  decodeFrom(d, "<v>2.5</v>");
  EXPECT_EQ(d.getDouble(), 2.5);
  EXPECT_EQ(parseDouble("2,5"), 2.0);  // a comma ends the number
}

TEST_F(Scalars, DoubleTexts) {
  EXPECT_EQ(plainText(JexDouble(2.5)), "2.500000");
  EXPECT_EQ(plainText(JexDouble(-0.1)), "-0.100000");
  EXPECT_EQ(plainText(JexDouble(0.0)), "0.000000");
  EXPECT_EQ(plainText(JexDouble(0.0000004)), "0.000000");
  EXPECT_EQ(plainText(JexDouble(0.0000005000001)), "0.000001");

  // Any finite double in full: the largest ones have 309 integer digits.
  for (double big : {1e308, -DBL_MAX, DBL_MAX, 123456789012345678901234567890.0}) {
    std::vector<char> expected(400);
    std::snprintf(expected.data(), expected.size(), "%f", big);
    EXPECT_EQ(formatDouble(big), expected.data());
  }
  EXPECT_EQ(formatDouble(DBL_MAX).size(), 309u + 7u);

  struct Case {
    const char* text;
    double value;
  };
  const Case cases[] = {
      {"2.5", 2.5},    {"  -0.1xyz", -0.1}, {"+3", 3.0},  {"1.5e3", 1500.0}, {"1E-2", 0.01},
      {".5", 0.5},     {"7.", 7.0},         {"abc", 0.0}, {"", 0.0},         {"-", 0.0},
      {"inf", 0.0},    {"-infinity", 0.0},  {"nan", 0.0}, {"NaN(1)", 0.0},   {"0x1p3", 0.0},
      {"1e-400", 0.0}, {"-1e-400", 0.0},    {"+-1", 0.0}, {"1e", 1.0},       {"2e+", 2.0},
  };
  for (const Case& c : cases) EXPECT_EQ(parseDouble(c.text), c.value) << c.text;
  // A tiny value written in full (no exponent) underflows to zero.
  EXPECT_EQ(parseDouble(("0." + std::string(400, '0') + "1").c_str()), 0.0);
  // Beyond the range: infinite magnitude with the sign of the text.
  EXPECT_EQ(parseDouble("1e400"), HUGE_VAL);
  EXPECT_EQ(parseDouble(("-1" + std::string(400, '0')).c_str()), -HUGE_VAL);
}

TEST_F(Scalars, AssignmentKeepsTheSimpleFlagCopyTakesIt) {
  JexInteger source(3);
  source.setTagName("iPort");
  source.setNull(true);
  source.setSimpleInteger(true);

  JexInteger copy(source);
  EXPECT_TRUE(copy.getSimpleInteger());
  EXPECT_TRUE(copy.isNull());

  JexInteger target(9);
  target = source;
  EXPECT_FALSE(target.getSimpleInteger());
  EXPECT_EQ(target.getInteger(), 3);
  EXPECT_TRUE(target.isNull());
  char tag[100];
  target.getTagName(tag);
  EXPECT_STREQ(tag, "iPort");

  JexBoolean flagged(true);
  flagged.setSimpleBoolean(true);
  JexBoolean other;
  other = flagged;
  EXPECT_FALSE(other.getSimpleBoolean());
  EXPECT_TRUE(JexBoolean(flagged).getSimpleBoolean());

  JexBoolean keeps;
  keeps.setSimpleBoolean(true);
  keeps = JexBoolean(false);
  EXPECT_TRUE(keeps.getSimpleBoolean());
}

TEST_F(Scalars, EqualityComparesValuesOnly) {
  JexInteger a(3), b(3);
  a.setTagName("iA");
  b.setNull(true);
  b.setSimpleInteger(true);
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a == JexInteger(4));
  JexDouble x(0.1 + 0.2), y(0.3);
  EXPECT_FALSE(x == y);
  EXPECT_TRUE(JexLong(5) == JexLong(5));
  EXPECT_TRUE(JexBoolean(true) == JexBoolean(true));
  EXPECT_FALSE(JexBoolean(true) == JexBoolean(false));
}
