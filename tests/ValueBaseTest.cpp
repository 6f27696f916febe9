// The serializable base: member and multi-reference elements, numbering,
// null values inside and outside lists, references and member lookup.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "jex/records/Identifiers.h"
#include "jex/soap/SOAP_Message.h"
#include "jex/value/JexScalars.h"
#include "jex/value/JexString.h"
#include "support/XmlFixture.h"

using namespace jextest;

namespace {

// A value whose encode is exactly the base's genericEncode.
struct Probe : BaseConstruct {
  // The element genericEncode returned, kept so that tests can see where a value's members would
  // be added.
  DOM_Element result;
  void encode(DOM_Element& parent) override { result = genericEncode(fTagName, "ns3:Probe", parent); }
  void decode(DOM_Element) override {}
};

// Takes any well-formed text, not just an envelope. The message is local, so the returned
// DOM_Document has to keep the tree alive by itself.
DOM_Document parse(const std::string& text) {
  SOAP_Message m;
  m.genericDecode(DOMString(text.c_str()));
  return m.GetDOM_Document();
}

}  // namespace

class ValueBase : public XmlTest {
 protected:
  // The reference counter and the list flag are static in BaseConstruct and outlive a test.
  // Without this reset, a later test would start at a number other than sid1 or write its values
  // in place.
  void TearDown() override {
    BaseConstruct::resetSID();
    BaseConstruct::setIsInVector(false);
  }
};

TEST_F(ValueBase, GenericEncodeForms) {
  DOM_Element body;
  DOM_Document doc = makeDocument("body", &body);
  DOM_Element request = doc.createElement("req");
  body.appendChild(request);

  Probe first, second, null;
  first.setTagName("a");
  second.setTagName("b");
  null.setTagName("n");
  null.setNull(true);
  // A null value between two others shows that it uses up no number: a gets sid1, n gets none and
  // b gets sid2.
  first.encode(request);
  null.encode(request);
  second.encode(request);
  // The member in req holds just the reference; the value's own element is appended to body, after
  // req.
  EXPECT_EQ(writeXml(body),
            "<body><req><a s:href=\"#sid1\"/><n xsi:null=\"1\"/><b s:href=\"#sid2\"/></req>"
            "<ns3:Probe s:id=\"sid1\" xmlns:ns3=\"urn:develop-com:javaclass:com.zarq.jex.utils\"/>"
            "<ns3:Probe s:id=\"sid2\" xmlns:ns3=\"urn:develop-com:javaclass:com.zarq.jex.utils\"/></body>");
  // The separate ns3:Probe element comes back, not the member a, so members are written into the
  // referenced element.
  EXPECT_EQ(first.result.getTagName(), DOMString("ns3:Probe"));

  // Ten bytes hold "#sid", five digits and the terminating zero.
  char sid[10];
  BaseConstruct::getSID(sid);
  EXPECT_STREQ(sid, "sid2");
  BaseConstruct::getHrefSID(sid);
  EXPECT_STREQ(sid, "#sid2");
  BaseConstruct::resetSID();
  DOM_Element again;
  DOM_Document doc2 = makeDocument("body", &again);
  DOM_Element req2 = doc2.createElement("req");
  again.appendChild(req2);
  // The number is given out at each encode and not remembered by the object, so after the reset
  // the same Probe is sid1 again.
  first.encode(req2);
  EXPECT_EQ(writeXml(req2), "<req><a s:href=\"#sid1\"/></req>");
}

TEST_F(ValueBase, InsideAListValuesAreWrittenInPlaceAndNullsVanish) {
  DOM_Element list;
  DOM_Document doc = makeDocument("list", &list);
  BaseConstruct::setIsInVector(true);
  Probe value, null;
  value.setTagName("a");
  null.setTagName("n");
  null.setNull(true);
  value.encode(list);
  null.encode(list);
  // Anything a caller added to this result would land in the list itself.
  EXPECT_EQ(null.result, list);  // the parent itself comes back
  EXPECT_EQ(writeXml(list), "<list><a/></list>");
  char sid[10];
  BaseConstruct::getSID(sid);
  EXPECT_STREQ(sid, "sid0");  // no reference number used
}

TEST_F(ValueBase, GenericDecodeNullAndReferences) {
  DOM_Document doc = parse(
      "<b xmlns:s='s' xmlns:xsi='x' xmlns:ns2='n'><m1 xsi:null='1' s:href='#sid1'/><m2 xsi:null='true' "
      "s:href='#sid1'/><m3 s:href='#sid1'/>"
      "<m4 s:href='#sid7'/><m5 s:href='nothing'/><m6 s:href='#xsid2'/>"
      "<ns2:X>no id</ns2:X><ns2:X s:id='sid1'>one</ns2:X><ns2:X s:id='sid2'>two</ns2:X></b>");
  struct Case {
    const char* member;
    bool null;
    const char* resolvesTo;  // the element name after decoding
  };
  // m1 is null and its reference is not followed. In m2 the value "true" does not count as null,
  // yet the reference is still left alone. m4 names an id that no element has, and m5 has no
  // "#sid" form, so both stay as they are. m6 resolves to sid2 in spite of the extra x.
  const Case cases[] = {{"m1", true, "m1"},  {"m2", false, "m2"}, {"m3", false, "ns2:X"},
                        {"m4", false, "m4"}, {"m5", false, "m5"}, {"m6", false, "ns2:X"}};
  for (const Case& c : cases) {
    Probe p;
    DOM_Element e = doc.getFirstElementByTagName(c.member);
    // genericDecode changes the caller's handle: e names the member before the call and the
    // referenced element after it, which is why the tag name is read from e.
    p.genericDecode("ns2:X", e);
    EXPECT_EQ(p.isNull(), c.null) << c.member;
    EXPECT_EQ(e.getTagName(), DOMString(c.resolvesTo)) << c.member;
  }
  DOM_Element e = doc.getFirstElementByTagName("m6");
  Probe p;
  p.genericDecode("ns2:X", e);
  EXPECT_EQ(e.getFirstChild().getNodeValue(), DOMString("two"));
}

TEST_F(ValueBase, DecodeMemberSearchesAllDescendants) {
  DOM_Document doc = parse("<r><outer><inner><iName>deep</iName></inner></outer><iOther/></r>");
  DOM_Element root = doc.getDocumentElement();
  Probe host;
  JexString name("old");
  host.decodeMember(root, "iName", name);
  EXPECT_STREQ(name, "deep");
  EXPECT_FALSE(name.isNull());
  JexString missing("kept");
  // A member that is not found sets the null flag but leaves the old text, so callers must ask
  // isNull and not look at the text alone.
  host.decodeMember(root, "iMissing", missing);
  EXPECT_TRUE(missing.isNull());
  EXPECT_STREQ(missing, "kept");
}

// Names of every length read back as set, however they are assigned, copied
// and reassigned (also from the object's own name, and from many threads).
TEST(TagNames, EveryLengthReadsBackAsSet) {
  const std::string thirty(30, 'a'), longName = "com.zarq.jex.utils.JobParameterDescription", cut(120, 'z');
  // The lengths are 0, 30, 42, 99 and 120. At most 99 characters are kept, so the last name reads
  // back as 99 letters z.
  for (const std::string& name : {std::string(), thirty, longName, std::string(99, 'q'), cut}) {
    JexString a, b;
    a.setTagName(name.c_str());
    // Room for the longest name kept, 99 characters, and its terminating zero.
    char buffer[100];
    a.getTagName(buffer);
    EXPECT_EQ(std::string(buffer), name.substr(0, 99));
    b.setTagName(longName.c_str());
    b.setTagName(name.c_str());  // a long name replaced
    b.getTagName(buffer);
    EXPECT_EQ(std::string(buffer), name.substr(0, 99));
    JexString c(a);
    c.getTagName(buffer);
    EXPECT_EQ(std::string(buffer), name.substr(0, 99));
    a.getTagName(buffer);
    a.setTagName(buffer);  // from a copy of its own name
    a.setTagName(thirty.c_str());
    a.getTagName(buffer);
    EXPECT_EQ(std::string(buffer), thirty);
  }
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t, &wrong] {
      for (int i = 0; i < 2000; ++i) {
        // The threads run one step apart over the same 1500 names, so they often set equal names
        // at about the same time, and later rounds meet names already used: for t = 3, i = 1497
        // gives 0 again.
        const std::string name = "com.zarq.jex.utils.LongEntryClassName" + std::to_string((i + t) % 1500);
        JexInteger v;
        v.setTagName(name.c_str());
        char buffer[100];
        v.getTagName(buffer);
        // Mismatches are counted here and checked once, after all threads have been joined.
        if (name != buffer) ++wrong;
      }
    });
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(wrong.load(), 0);
}
