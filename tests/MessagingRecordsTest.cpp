// Recipient and MessageInfo: factories and kinds, the written form (member
// order, Base64 body), reading replies (also into a reused record), and
// equality.
#include <gtest/gtest.h>

#include <string>

#include "jex/dom/internal/XmlParser.h"
#include "jex/records/MessagingRecords.h"
#include "jex/value/JexList.h"
#include "jex/value/internal/ListEntries.h"
#include "support/XmlFixture.h"

using namespace jextest;

namespace {

// Checks the message records in both directions, mostly through two helpers. written() encodes a
// record below a request element and returns the body text, while readInto() parses a reply
// fragment and decodes the record from it. replyMessage() supplies a reply in which only the body
// element varies, so one fragment serves the plain, empty and missing cases. The remaining tests
// work on the objects alone: factories, equality, assignment and the creation and freeing of list
// entries.
constexpr const char* kNs3 = "xmlns:ns3=\"urn:develop-com:javaclass:com.zarq.jex.utils\"";

// Writes the value as the argument "info" of a request element and returns
// the body's XML (the argument and the multi-reference elements after it).
std::string written(BaseConstruct& value) {
  DOM_Element body;
  DOM_Document doc = makeDocument("s:Body", &body);
  DOM_Element request = doc.createElement(DOMString("req"));
  body.appendChild(request);
  value.setTagName("info");
  value.encode(request);
  // resetSID is static, so the numbering of the s:id values is not kept in this value. The reset
  // has to follow encode, which hands the ids out.
  BaseConstruct::resetSID();
  return writeXml(body);
}

// Parses a reply fragment (the namespaces are declared on a root element)
// and decodes its first "info" element into the value.
void readInto(BaseConstruct& value, const std::string& fragment) {
  const std::string text =
      "<root xmlns:s=\"urn:schemas-xmlsoap-org:soap.v1\" xmlns:ns2=\"urn:schemas-zarq-com:jexbroker\" "
      "xmlns:xsi=\"http://www.w3.org/1999/XMLSchema/instance\">" +
      fragment + "</root>";
  DOM_Document doc = jex::detail::parseXmlBytes(text.data(), text.size());
  // The "info" element found here is only a reference such as #sid1, so decode has to reach the
  // other elements of the same document through it. The search also goes below the root's
  // children: in the round trip, "info" sits inside s:Body and req.
  value.decode(doc.getDocumentElement().getFirstElementByTagName(DOMString("info")));
}

// A reply MessageInfo as the broker writes it, with the given iBody element
// (or none).
std::string replyMessage(const std::string& bodyElement) {
  // The references form a chain: info leads to sid1, whose members lead to sid2 up to sid5. The
  // body is the one member written in place, between iTo and iType, and an empty bodyElement
  // leaves it out altogether.
  return "<info s:href=\"#sid1\"/>"
         "<ns2:MessageInfo s:id=\"sid1\"><iID s:href=\"#sid2\"/><iFrom s:href=\"#sid3\"/><iTo s:href=\"#sid4\"/>" +
         bodyElement +
         "<iType s:href=\"#sid5\"/></ns2:MessageInfo>"
         "<ns2:MessageID s:id=\"sid2\"><iID>m-1</iID></ns2:MessageID>"
         "<ns2:Recipient s:id=\"sid3\"><iRecipientName>ann</iRecipientName><iServiceName></iServiceName>"
         "<iType>0</iType></ns2:Recipient>"
         "<ns2:Recipient s:id=\"sid4\"><iRecipientName>render</iRecipientName><iServiceName>Render</iServiceName>"
         "<iType>1</iType></ns2:Recipient>"
         "<ns2:MessageType s:id=\"sid5\"><iType>PAUSE_JOB</iType></ns2:MessageType>";
}

class MessagingRecords : public XmlTest {};

}  // namespace

TEST_F(MessagingRecords, FactoriesAndDefaultKind) {
  // These numbers are part of the written form: a Recipient's iType element carries 0 for a user
  // and 1 for a provider, so renumbering them would change the messages.
  EXPECT_EQ(Recipient::USER, 0);
  EXPECT_EQ(Recipient::PROVIDER, 1);
  EXPECT_EQ(Recipient::BROKER, 2);
  EXPECT_EQ(Recipient::UNKNOWN, -1);

  Recipient plain;
  EXPECT_EQ(plain.getType(), Recipient::USER);

  // The factories return heap objects that the caller deletes. Parts a kind does not use read as
  // empty text, not as null.
  Recipient* broker = Recipient::createBrokerRecipient();
  EXPECT_EQ(broker->getType(), 2);
  EXPECT_STREQ(broker->getName(), "");
  EXPECT_STREQ(broker->getService(), "");
  Recipient* user = Recipient::createUserRecipient(JexString("ann"));
  EXPECT_EQ(user->getType(), 0);
  EXPECT_STREQ(user->getName(), "ann");
  EXPECT_STREQ(user->getService(), "");
  Recipient* provider = Recipient::createProviderRecipient(JexString("render-1"), JexString("Render"));
  EXPECT_EQ(provider->getType(), 1);
  EXPECT_STREQ(provider->getName(), "render-1");
  EXPECT_STREQ(provider->getService(), "Render");
  delete broker;
  delete user;
  delete provider;
}

TEST_F(MessagingRecords, MessageIsWrittenInMemberOrderWithBase64Body) {
  // Set in the reverse of the written order.
  MessageInfo m;
  m.setType(MessageType::PAUSE_JOB);
  m.setBody(JexString("abc"));
  Recipient* to = Recipient::createProviderRecipient(JexString("render-1"), JexString("Render"));
  m.setTo(*to);
  // Deleting the recipient before the message is written shows that setTo took a copy and kept no
  // pointer to it.
  delete to;
  Recipient* from = Recipient::createUserRecipient(JexString("ann"));
  m.setFrom(*from);
  delete from;
  m.setID(MessageID(JexString("m-7")));

  const std::string ns3 = kNs3;
  // Ids follow member order, not the order of the setters: iID gets sid2 and iType sid5, although
  // the type was set first. The referenced elements come after req as its siblings. The three
  // bytes of "abc" fill exactly one Base64 group, YWJj, so no padding appears.
  EXPECT_EQ(written(m),
            "<s:Body><req><info s:href=\"#sid1\"/></req>"
            "<ns3:MessageInfo s:id=\"sid1\" " +
                ns3 +
                ">"
                "<iID s:href=\"#sid2\"/><iFrom s:href=\"#sid3\"/><iTo s:href=\"#sid4\"/>"
                "<iBody>YWJj</iBody><iType s:href=\"#sid5\"/></ns3:MessageInfo>"
                "<ns3:MessageID s:id=\"sid2\" " +
                ns3 +
                "><iID>m-7</iID></ns3:MessageID>"
                "<ns3:Recipient s:id=\"sid3\" " +
                ns3 +
                "><iRecipientName>ann</iRecipientName>"
                "<iServiceName></iServiceName><iType>0</iType></ns3:Recipient>"
                "<ns3:Recipient s:id=\"sid4\" " +
                ns3 +
                "><iRecipientName>render-1</iRecipientName>"
                "<iServiceName>Render</iServiceName><iType>1</iType></ns3:Recipient>"
                "<ns3:MessageType s:id=\"sid5\" " +
                ns3 +
                "><iType>PAUSE_JOB</iType></ns3:MessageType>"
                "</s:Body>");
  EXPECT_STREQ(m.getBody(), "abc");  // the object keeps the plain text
}

TEST_F(MessagingRecords, ReplyIsReadWithPlainBody) {
  MessageInfo m;
  readInto(m, replyMessage("<iBody>YWJj</iBody>"));
  EXPECT_STREQ(m.getID().getID(), "m-1");
  EXPECT_STREQ(m.getFrom().getName(), "ann");
  EXPECT_EQ(m.getFrom().getType(), Recipient::USER);
  EXPECT_STREQ(m.getTo().getName(), "render");
  EXPECT_STREQ(m.getTo().getService(), "Render");
  EXPECT_EQ(m.getTo().getType(), Recipient::PROVIDER);
  EXPECT_STREQ(m.getBody(), "abc");
  EXPECT_FALSE(m.getBody().isNull());
  EXPECT_TRUE(m.getType() == MessageType::PAUSE_JOB);

  // Written and read back, the body survives the round trip.
  MessageInfo back;
  std::string xml = written(m);
  // Replies use the ns2 prefix that readInto declares on its root, so the written prefix is
  // swapped first. The declaration xmlns:ns3= has no colon after ns3 and stays as it is. The loop
  // ends because the replacement never contains the text searched for.
  for (std::string::size_type at; (at = xml.find("ns3:")) != std::string::npos;) xml.replace(at, 4, "ns2:");
  readInto(back, xml);
  EXPECT_TRUE(back == m);
}

// A reused record that held "hello world" must not Base64-decode that plain
// text again when the reply's body element is empty or missing.
TEST_F(MessagingRecords, ReusedRecordReadsEmptyOrMissingBodyAsEmpty) {
  struct Case {
    const char* what;
    const char* bodyElement;
    const char* body;
    // Separates a body that is present but empty from one that is absent, since getBody() reads as
    // "" in both cases. Even an element marked xsi:null counts as present here.
    bool null;
  };
  const Case cases[] = {
      {"text", "<iBody>YWJj</iBody>", "abc", false},
      {"empty element", "<iBody/>", "", false},
      {"empty element with end tag", "<iBody></iBody>", "", false},
      {"null element", "<iBody xsi:null=\"1\"/>", "", false},
      {"missing", "", "", true},
  };
  for (const Case& c : cases) {
    MessageInfo m;
    readInto(m, replyMessage("<iBody>aGVsbG8gd29ybGQ=</iBody>"));
    // Without the old text in place the second read would prove nothing, so the test stops here if
    // the first read failed.
    ASSERT_STREQ(m.getBody(), "hello world");
    readInto(m, replyMessage(c.bodyElement));
    EXPECT_STREQ(m.getBody(), c.body) << c.what;
    EXPECT_EQ(m.getBody().isNull(), c.null) << c.what;
    // The other members must still be read when the body is empty or missing.
    EXPECT_STREQ(m.getID().getID(), "m-1") << c.what;
  }
  // A body read after a missing one is no longer null.
  MessageInfo m;
  readInto(m, replyMessage(""));
  readInto(m, replyMessage("<iBody>YWJj</iBody>"));
  EXPECT_STREQ(m.getBody(), "abc");
  EXPECT_FALSE(m.getBody().isNull());
}

TEST_F(MessagingRecords, Equality) {
  MessageInfo a;
  a.setID(MessageID(JexString("m-1")));
  Recipient* ann = Recipient::createUserRecipient(JexString("ann"));
  a.setFrom(*ann);
  a.setTo(*ann);
  a.setBody(JexString("hello"));
  a.setType(MessageType::CANCEL_JOB);

  MessageInfo same(a);
  same.setTagName("other");
  // This copy, with its null flag set and its own tag name, is also the source of the assignment
  // further down.
  same.setNull(true);
  EXPECT_TRUE(same == a) << "null flag and tag name take no part";

  MessageInfo otherTo(a);
  Recipient* bob = Recipient::createUserRecipient(JexString("bob"));
  otherTo.setTo(*bob);
  EXPECT_FALSE(otherTo == a) << "addressee";
  MessageInfo otherBody(a);
  // Differs from "hello" only in the case of the last letter, so the comparison must be exact.
  otherBody.setBody(JexString("hellO"));
  EXPECT_FALSE(otherBody == a) << "body";
  MessageInfo otherType(a);
  otherType.setType(MessageType::PAUSE_JOB);
  EXPECT_FALSE(otherType == a) << "kind";

  Recipient* p1 = Recipient::createProviderRecipient(JexString("p"), JexString("Render"));
  Recipient* p2 = Recipient::createProviderRecipient(JexString("p"), JexString("Print"));
  EXPECT_FALSE(*p1 == *p2) << "services";
  // With name and kind already equal, the service was the only difference; changing the kind next
  // makes the two unequal again.
  p2->setService(JexString("Render"));
  EXPECT_TRUE(*p1 == *p2);
  p2->setType(Recipient::UNKNOWN);
  EXPECT_FALSE(*p1 == *p2) << "kinds";

  // Assignment takes members and null flag, never the tag name.
  MessageInfo target;
  target.setTagName("kept");
  target = same;
  EXPECT_TRUE(target == a);
  EXPECT_TRUE(target.isNull());
  char tag[100];
  target.getTagName(tag);
  EXPECT_STREQ(tag, "kept");

  delete ann;
  delete bob;
  delete p1;
  delete p2;
}

TEST_F(MessagingRecords, MessageInfoListEntriesAreCreatedAndFreed) {
  BaseConstruct* entry = jex::detail::createListEntry("MessageInfo");
  ASSERT_NE(entry, nullptr);
  std::vector<BaseConstruct*>* out = JexList::getNewOUTVector();
  out->push_back(entry);
  out->push_back(new MessageInfo());
  // The class name given here must match what the vector holds. One entry comes from
  // createListEntry and one from plain new, and both are freed the same way.
  JexList::deleteOUTVector(out, "MessageInfo");  // leak detection checks both are freed
}
