// The identifier records and the message kinds.
#include <gtest/gtest.h>

#include "jex/records/Identifiers.h"
#include "jex/soap/SOAP_Message.h"
#include "support/XmlFixture.h"

using namespace jextest;

// The encoding test compares literal ids such as sid1, so the fixture puts the id counter back
// when each test ends.
class Identifiers : public XmlTest {
 protected:
  void TearDown() override { BaseConstruct::resetSID(); }
};

// A record is written in two places: a reference under the request, and an element with the
// matching id beside the request under s:Body.
TEST_F(Identifiers, EncodeForms) {
  DOM_Element body;
  DOM_Document doc = makeDocument("s:Body", &body);
  DOM_Element request = doc.createElement("req");
  body.appendChild(request);
  ConnectionID plain;
  plain.setTagName("connectionID");
  plain.encode(request);
  JobID null(JexString("J1"));
  null.setTagName("jobID");
  // The null flag wins over the text: J1 appears nowhere in the expected output, and no id is used
  // up.
  null.setNull(true);
  null.encode(request);
  EXPECT_EQ(writeXml(body),
            "<s:Body><req><connectionID s:href=\"#sid1\"/><jobID xsi:null=\"1\"/></req>"
            "<ns3:ConnectionID s:id=\"sid1\" xmlns:ns3=\"urn:develop-com:javaclass:com.zarq.jex.utils\">"
            "<iID></iID></ns3:ConnectionID></s:Body>");
}

TEST_F(Identifiers, DecodeForms) {
  SOAP_Message m;
  m.genericDecode(
      DOMString("<b xmlns:s='s' xmlns:ns2='n'><r><a s:href='#sid1'/><e/><c s:href='#sid2'/></r>"
                "<ns2:MessageID s:id='sid1'><iID>M7</iID></ns2:MessageID><ns2:MessageID s:id='sid2'/></b>"));
  DOM_Document doc = m.GetDOM_Document();

  MessageID resolved;
  resolved.decode(doc.getFirstElementByTagName("a"));
  EXPECT_STREQ(resolved.getID(), "M7");

  MessageID empty(JexString("previous"));
  empty.decode(doc.getFirstElementByTagName("e"));  // no children: text kept
  EXPECT_STREQ(empty.getID(), "previous");
  EXPECT_FALSE(empty.getID().isNull());

  MessageID noMember(JexString("previous"));
  SOAP_Message m2;
  m2.genericDecode(DOMString("<b><c><other/></c></b>"));
  // Unlike the empty element above, this one has a child but no iID, so the previous text is
  // dropped and the identifier becomes null while the record does not.
  noMember.decode(m2.GetDOM_Document().getFirstElementByTagName("c"));  // iID missing
  EXPECT_TRUE(noMember.getID().isNull());
  EXPECT_FALSE(noMember.isNull());

  MessageID untouched(JexString("kept"));
  untouched.decode(DOM_Element());
  EXPECT_STREQ(untouched.getID(), "kept");
}

TEST_F(Identifiers, EqualityAssignmentAndConstants) {
  JobID a(JexString("J1"));
  JobID b(JexString("J1"));
  // Equality compares the identifier text alone, so a null record still equals a non-null one.
  b.setNull(true);
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a.isBatch());

  JobID target;
  target.setTagName("mine");
  // Assignment brings over text and null flag but keeps the target's own tag name; the copy
  // constructor below starts with an empty one.
  target = b;
  char tag[100];
  target.getTagName(tag);
  EXPECT_STREQ(tag, "mine");
  EXPECT_TRUE(target.isNull());
  EXPECT_STREQ(target.getID(), "J1");
  JobID copy(b);
  copy.getTagName(tag);
  EXPECT_STREQ(tag, "");

  // A constant equals a separately built object because the texts match, not because they are the
  // same object.
  EXPECT_TRUE(MessageType::CANCEL_JOB == MessageType(JexString("CANCEL_JOB")));
  EXPECT_FALSE(MessageType::PAUSE_JOB == MessageType::RESUME_JOB);
  EXPECT_STREQ(MessageType::RESULT_CODE.getType(), "RESULT_CODE");
}
