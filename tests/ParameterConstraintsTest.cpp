// Parameter constraints: the type and values of the list, the enumeration
// and export views, the export text form, who keeps the texts the
// constraints create, and the CDATA wire form.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "jex/dom/internal/Document.h"
#include "jex/dom/internal/XmlWriter.h"
#include "jex/records/ParameterConstraints.h"
#include "jex/records/ParameterModel.h"
#include "jex/value/internal/ListFrame.h"
#include "support/Texts.h"
#include "support/XmlFixture.h"

using namespace jextest;

namespace {

// A value copy handed out by getValue, as text ("<none>" for null).
std::string valueText(const ParameterConstraints& c, int i) {
  std::unique_ptr<JexString> v(c.getValue(i));
  return v ? text(*v) : "<none>";
}

}  // namespace

TEST(ParameterConstraints, TypeAndValues) {
  ParameterConstraints c;
  EXPECT_EQ(c.numValues(), -1);
  EXPECT_EQ(c.getType(), nullptr);

  JexString enumType("Enumeration"), numeric("Numeric"), bogus("Bogus"), a("a"), b("b"), d("d");
  c.setType(&enumType);
  c.appendValue(&a);
  c.appendValue(&b);
  c.appendValue(&d);
  c.setType(&enumType);  // the same object: values stay
  EXPECT_EQ(c.numValues(), 3);
  c.setType(&bogus);  // not a type: ignored
  EXPECT_EQ(c.numValues(), 3);
  EXPECT_EQ(c.getType(), &enumType);
  c.setType(&numeric);  // discards the values
  EXPECT_EQ(c.size(), 1);
  EXPECT_EQ(c.getType(), &numeric);

  c.setValue(2, &d);  // pads with two empty entries
  ASSERT_EQ(c.size(), 4);
  EXPECT_EQ(c.getVector()[1], nullptr);
  EXPECT_EQ(c.getVector()[2], nullptr);
  EXPECT_EQ(c.getVector()[3], &d);
  EXPECT_EQ(valueText(c, 0), "<none>");
  EXPECT_EQ(valueText(c, 2), "d");
  EXPECT_EQ(valueText(c, 3), "<none>");
  c.setValue(-1, &a);
  c.removeValue(7);
  EXPECT_EQ(c.size(), 4);
  c.removeValue(0);
  EXPECT_EQ(c.numValues(), 2);

  EXPECT_FALSE(c.MeetsConstraints(JexString("d"), ParameterType::kString));
  ParameterConstraints fresh;
  fresh.appendValue(&a);  // without a type, the first text is the type
  EXPECT_EQ(fresh.getType(), &a);
  EXPECT_EQ(fresh.numValues(), 0);
}

TEST(ParameterConstraints, CopySharesElementsAssignmentCopiesPointers) {
  JexString type("String"), a("a");
  ParameterConstraints source;
  source.setType(&type);
  ParameterConstraints copy(source);
  ParameterConstraints assigned;
  assigned = source;
  source.appendValue(&a);
  EXPECT_EQ(copy.numValues(), 1);      // one vector
  EXPECT_EQ(assigned.numValues(), 0);  // its own vector
  EXPECT_TRUE(copy == source);
  EXPECT_FALSE(assigned == source);
}

TEST(EnumerationConstraints, MembershipAddingAndEquality) {
  JexString type("Enumeration"), red("red"), green("green"), again("red");
  ParameterConstraints c;
  c.setType(&type);
  EnumerationConstraints e(&c);
  EXPECT_FALSE(e.MeetsConstraints(red, ParameterType::kEnumeration));  // no values
  EXPECT_TRUE(e.addEnum(red));
  EXPECT_TRUE(e.addEnum(green));
  EXPECT_FALSE(e.addEnum(again));  // already listed
  EXPECT_EQ(e.size(), 2);

  EXPECT_TRUE(e.MeetsConstraints(JexString("green"), ParameterType::kEnumeration));
  EXPECT_FALSE(e.MeetsConstraints(JexString("blue"), ParameterType::kEnumeration));
  EXPECT_FALSE(e.MeetsConstraints(JexString("green"), ParameterType::kString));
  ParameterType bareEnum;
  bareEnum.setType(JexString("ENUM"));
  EXPECT_TRUE(e.MeetsConstraints(JexString("red"), bareEnum));

  EXPECT_EQ(text(e.getEnum(1)), "green");
  // An index with no value answers one shared empty text, also for an
  // empty entry.
  c.setValue(3, &red);
  const JexString& none = e.getEnum(-1);
  EXPECT_EQ(text(none), "");
  EXPECT_EQ(&e.getEnum(2), &none);
  EXPECT_EQ(&e.getEnum(9), &none);
  EXPECT_EQ(text(e.getEnum(3)), "red");
  c.removeValue(3);
  c.removeValue(2);

  // Views compare the values as texts, in order.
  JexString type2("Enumeration"), red2("red"), green2("green");
  ParameterConstraints same, reversed;
  same.setType(&type2);
  same.appendValue(&red2);
  same.appendValue(&green2);
  reversed.setType(&type2);
  reversed.appendValue(&green2);
  reversed.appendValue(&red2);
  EXPECT_TRUE(e == EnumerationConstraints(&same));
  EXPECT_FALSE(e == EnumerationConstraints(&reversed));
}

TEST(ExportConstraint, TextForms) {
  struct Case {
    const char* form;
    const char* key;
    int number;
  };
  const Case cases[] = {
      {"K|42", "K", 42},   {"K|word|7", "K", 0}, {"no bar", "no bar", 0},
      {"K| -5x", "K", -5}, {"K|", "K", 0},       {"|3", "", 3},
  };
  for (const Case& c : cases) {
    ExportConstraint ec{JexString(c.form)};
    EXPECT_EQ(text(ec.getKey()), c.key) << c.form;
    EXPECT_EQ(ec.getValue(), c.number) << c.form;
  }
  std::unique_ptr<JexString> form(ExportConstraint(JexString("K"), 42).toString());
  EXPECT_EQ(text(*form), "K|42");
  form.reset(ExportConstraint(JexString("K"), -3).toString());
  EXPECT_EQ(text(*form), "K|-3");

  ExportConstraint target(JexString("T"), 1);
  target = ExportConstraint(JexString("S"), 2);
  EXPECT_TRUE(target == ExportConstraint(JexString("S|2")));
}

TEST(ExportConstraints, LookupsByKey) {
  JexString type("Export");
  ParameterConstraints c;
  c.setType(&type);
  ExportConstraints x(&c);
  EXPECT_TRUE(x.addKey(JexString("k"), -1));
  EXPECT_EQ(x.getValueForKey(JexString("k")), ExportConstraints::KEY_NOT_EXTANT);
  EXPECT_TRUE(x.addKey(JexString("k"), 5));  // -1 reads as absent: a second entry
  EXPECT_EQ(x.size(), 2);
  EXPECT_TRUE(x.addKey(JexString("m"), 7));
  EXPECT_FALSE(x.addKey(JexString("m"), 8));

  EXPECT_EQ(x.setValueForKey(JexString("missing"), 1), -1);
  EXPECT_EQ(x.removeKey(JexString("missing")), -1);
  EXPECT_EQ(x.size(), 3);
  EXPECT_EQ(x.setValueForKey(JexString("m"), 9), 7);
  EXPECT_EQ(x.setValueForKey(JexString("m"), 10), 9);
  EXPECT_EQ(valueText(c, 2), "m|10");
  EXPECT_EQ(x.removeKey(JexString("k")), -1);  // the first "k" held -1
  EXPECT_EQ(x.getValueForKey(JexString("k")), 5);

  // Empty entries match no key and are skipped; the type is no value.
  JexString z("z|4");
  c.setValue(4, &z);
  EXPECT_EQ(x.getValueForKey(JexString("z")), 4);
  EXPECT_EQ(x.getValueForKey(JexString("")), -1);
  EXPECT_EQ(x.getConstraintAt(2), nullptr);
  ExportConstraint* at = x.getConstraintAt(1);
  ASSERT_NE(at, nullptr);
  EXPECT_EQ(text(at->getKey()), "m");
  EXPECT_EQ(at->getValue(), 10);
  ExportConstraints::deleteEC(at);
  ExportConstraints::deleteEC(nullptr);
  EXPECT_EQ(x.getValueForKey(JexString("Export")), -1);
  EXPECT_FALSE(x.MeetsConstraints(JexString("m|10"), ParameterType::kOMFFile));
}

// The texts a constraints object created live as long as it and the
// objects that hold them; the leak checker sees them freed at the end.
TEST(ExportConstraints, CreatedTextsOutliveTheirCreatorWhereStillHeld) {
  JexString type("Export");
  auto source = std::make_unique<ParameterConstraints>();
  source->setType(&type);
  ExportConstraints(source.get()).addKey(JexString("K"), 1);
  ExportConstraints(source.get()).addKey(JexString("L"), 2);
  ParameterConstraints copy(*source);
  ParameterConstraints assigned;
  assigned = *source;
  EnumerationConstraints(source.get()).getEnum(0);
  source.reset();
  EXPECT_EQ(ExportConstraints(&copy).getValueForKey(JexString("K")), 1);
  EXPECT_EQ(ExportConstraints(&assigned).getValueForKey(JexString("L")), 2);
  // Replacing a text the assigned object still holds leaves that one intact.
  EXPECT_EQ(ExportConstraints(&copy).setValueForKey(JexString("K"), 3), 1);
  EXPECT_EQ(ExportConstraints(&assigned).getValueForKey(JexString("K")), 1);
  JexString numeric("Numeric");
  copy.setType(&numeric);  // drops the copy's texts, not those assigned holds
  EXPECT_EQ(copy.numValues(), 0);
  EXPECT_EQ(ExportConstraints(&assigned).getValueForKey(JexString("L")), 2);
}

class ParameterConstraintsXml : public XmlTest {};

TEST_F(ParameterConstraintsXml, WrittenAndReadAsCData) {
  JexString type("Enumeration"), red("red");
  type.setTagName("string");
  red.setTagName("string");
  ParameterConstraints c;
  c.setType(&type);
  c.appendValue(&red);
  c.setValue(2, &red);  // the empty entry between is skipped
  RequestFrame frame;
  c.setTagName("iConstraints");
  c.encode(frame.request);
  EXPECT_FALSE(BaseConstruct::getIsInVector());
  const std::string cdata =
      "<?xml version='1.0' encoding='UTF-8'?><com.zarq.jex.utils.ParameterConstraints><iList>"
      "<vectorOfcom.zarq.jex.utils.JexString><string>Enumeration</string><string>red</string>"
      "<string>red</string></vectorOfcom.zarq.jex.utils.JexString></iList>"
      "</com.zarq.jex.utils.ParameterConstraints>";
  EXPECT_EQ(frame.xml(), "<s:Body><req><iConstraints><![CDATA[" + cdata + "]]></iConstraints></req></s:Body>");
  char tag[100];
  c.getTagName(tag);
  EXPECT_STREQ(tag, "iList");

  ParameterConstraints read;
  read.decode(frame.request.getFirstElementByTagName(DOMString("iConstraints")));
  ASSERT_EQ(read.numValues(), 2);
  EXPECT_EQ(text(*read.getType()), "Enumeration");
  EXPECT_EQ(text(EnumerationConstraints(&read).getEnum(1)), "red");
  EXPECT_FALSE(read.isNull());
}

// Texts beyond ASCII and texts that need escapes, one under a name beyond
// ASCII: the list document written straight to text holds byte for byte
// what the writer makes of the same list built as a tree (in place).
TEST_F(ParameterConstraintsXml, StreamedTextIsWhatTheWriterMakesOfTheTree) {
  JexString type("Enumeration"), odd("caf\x8E & <\x8F\x8F> \"q\"\r"), named("\x8E");
  named.setTagName("caf\x8E");
  ParameterConstraints c;
  c.setType(&type);
  c.appendValue(&odd);
  c.appendValue(&named);
  RequestFrame streamed;
  c.setTagName("iConstraints");
  c.encode(streamed.request);
  const char* cdata =
      jex::detail::firstChildValue(streamed.request.getFirstElementByTagName(DOMString("iConstraints")));
  ASSERT_NE(cdata, nullptr);
  const std::string written = cdata;

  RequestFrame tree;
  {
    jex::detail::RecurScope nested;
    c.setTagName("iConstraints");
    c.encode(tree.request);
  }
  BaseConstruct::setIsInVector(false);
  std::string list;
  jex::detail::writeNodeUtf8(list, tree.request.getFirstElementByTagName(DOMString("iList")));
  EXPECT_NE(list.find("<caf\xC3\xA9>\xC3\xA9</caf\xC3\xA9>"), std::string::npos) << list;
  EXPECT_NE(list.find("caf\xC3\xA9 &amp; &lt;\xC3\xA8\xC3\xA8&gt; &quot;q&quot;&#xD;"), std::string::npos) << list;
  const std::size_t from = written.find("<iList>");
  const std::size_t to = written.rfind("</iList>");
  ASSERT_NE(from, std::string::npos);
  ASSERT_NE(to, std::string::npos);
  EXPECT_EQ(written.substr(from, to + 8 - from), list);
}

TEST_F(ParameterConstraintsXml, NullIsMarked) {
  RequestFrame frame;
  ParameterConstraints null;
  null.setNull(true);
  null.setTagName("iConstraints");
  null.encode(frame.request);
  EXPECT_EQ(frame.xml(), "<s:Body><req><iConstraints xsi:null=\"1\"/></req></s:Body>");

  ParameterConstraints read;
  read.decode(frame.request.getFirstElementByTagName(DOMString("iConstraints")));
  EXPECT_TRUE(read.isNull());
  EXPECT_EQ(read.size(), 0);
}

// Texts without an own tag name are written as "string"; a text that has one
// keeps it. Either way the texts' own names are as before afterwards, also
// when the document refuses a name half-way.
TEST_F(ParameterConstraintsXml, UnnamedTextsAreWrittenAsString) {
  auto tagOf = [](const JexString& s) {
    char tag[100];
    s.getTagName(tag);
    return std::string(tag);
  };
  JexString type("Enumeration"), a("a"), named("b");
  named.setTagName("value");
  ParameterConstraints c;
  c.setType(&type);
  c.appendValue(&a);
  c.appendValue(&named);
  c.appendValue(&a);  // listed twice
  c.setTagName("iConstraints");
  RequestFrame frame;
  c.encode(frame.request);
  EXPECT_EQ(frame.xml(),
            "<s:Body><req><iConstraints><![CDATA[<?xml version='1.0' encoding='UTF-8'?>"
            "<com.zarq.jex.utils.ParameterConstraints><iList><vectorOfcom.zarq.jex.utils.JexString>"
            "<string>Enumeration</string><string>a</string><value>b</value><string>a</string>"
            "</vectorOfcom.zarq.jex.utils.JexString></iList></com.zarq.jex.utils.ParameterConstraints>"
            "]]></iConstraints></req></s:Body>");
  EXPECT_EQ(tagOf(type), "");
  EXPECT_EQ(tagOf(a), "");
  EXPECT_EQ(tagOf(named), "value");

  JexString refused("c");
  refused.setTagName("no name");
  c.appendValue(&refused);
  RequestFrame other;
  c.setTagName("iConstraints");
  EXPECT_THROW(c.encode(other.request), DOM_DOMException);
  EXPECT_FALSE(BaseConstruct::getIsInVector());
  EXPECT_EQ(JexList::getRecurCount(), 0);
  EXPECT_EQ(tagOf(type), "");
  EXPECT_EQ(tagOf(a), "");
  EXPECT_EQ(tagOf(refused), "no name");
}

// A parameter whose constraints were filled only through the views, as it
// travels in a job's parameter list; read back and written again, it gives
// the same text.
TEST_F(ParameterConstraintsXml, ParameterWithConstraintsFilledThroughTheViews) {
  JexString type("Export");
  ParameterConstraints c;
  c.setType(&type);
  ExportConstraints exports(&c);
  exports.addKey(JexString("width"), 640);
  exports.addKey(JexString("height"), 480);
  exports.setValueForKey(JexString("width"), -800);
  Parameter p(JexString("size"), JexString("7"), ParameterType::kInteger, JexString(""), JexString(""), false);
  p.setConstraints(c);
  std::vector<BaseConstruct*> v{&p};
  JobParameterList list(JobID(JexString("J1")), JexList(&v));
  list.setTagName("jobParameters");
  RequestFrame frame;
  list.encode(frame.request);
  const std::string written = frame.xml();
  EXPECT_EQ(written,
            "<s:Body><req><jobParameters><![CDATA[<?xml version='1.0' encoding='UTF-8'?>"
            "<com.zarq.jex.utils.JobParameterList><iList><vectorOfcom.zarq.jex.utils.Parameter>"
            "<com.zarq.jex.utils.Parameter><iName>size</iName><iValue>7</iValue>"
            "<iType><iType>INT</iType><iPrimitiveType>INT</iPrimitiveType></iType>"
            "<iConstraints><iList><vectorOfcom.zarq.jex.utils.JexString><string>Export</string>"
            "<string>width|-800</string><string>height|480</string></vectorOfcom.zarq.jex.utils.JexString>"
            "</iList></iConstraints><iUIName></iUIName><iUIDescription></iUIDescription>"
            "<iRequired><iValue>0</iValue></iRequired><iCanBeArray><iValue>0</iValue></iCanBeArray>"
            "</com.zarq.jex.utils.Parameter></vectorOfcom.zarq.jex.utils.Parameter></iList>"
            "<iJobID><iID>J1</iID></iJobID></com.zarq.jex.utils.JobParameterList>]]></jobParameters>"
            "</req></s:Body>");

  // The parameters read are freed with their vector on every exit.
  std::unique_ptr<std::vector<BaseConstruct*>, void (*)(std::vector<BaseConstruct*>*)> out(
      JexList::getNewOUTVector(), [](std::vector<BaseConstruct*>* v) { JexList::deleteOUTVector(v, "Parameter"); });
  JobParameterList read(out.get());
  read.decode(frame.request.getFirstElementByTagName(DOMString("jobParameters")));
  ASSERT_EQ(read.size(), 1);
  EXPECT_EQ(ExportConstraints(&read.elementAt(0).getConstraints()).getValueForKey(JexString("width")), -800);
  read.setTagName("jobParameters");
  RequestFrame again;
  read.encode(again.request);
  EXPECT_EQ(again.xml(), written);
}
