// ConnectionInfo, Password and UserInfo: their written form (simple-form
// members as multi-reference elements, the nested password record), reading
// broker-style replies with the two "iPassword" names, equality and copies.
#include <gtest/gtest.h>

#include <string>

#include "jex/records/ConnectionRecords.h"
#include "jex/value/JexList.h"
#include "jex/value/internal/ValueSupport.h"
#include "support/XmlFixture.h"

using namespace jextest;

namespace {

constexpr const char* kNs3 = "xmlns:ns3=\"urn:develop-com:javaclass:com.zarq.jex.utils\"";

std::string multiRef(const char* type, int sid) {
  return std::string("<ns3:") + type + " s:id=\"sid" + std::to_string(sid) + "\" " + kNs3 + ">";
}

JexDate fixedDate() {
  JexDate d(4, 11, 2013, 14, 5, 9);
  d.setMilliSeconds(7);
  d.setTimeZone(1, 0);
  return d;
}

// A reply body in the broker's style around one member "info".
std::string reply(const std::string& member, const std::string& multiRefs) {
  return "<s:Envelope xmlns:s=\"urn:schemas-xmlsoap-org:soap.v1\" "
         "xmlns:xsi=\"http://www.w3.org/1999/XMLSchema/instance\" xmlns:ns2=\"urn:schemas-zarq-com:jexbroker\">"
         "<s:Body><ns2:XResponse>" +
         member + "</ns2:XResponse>" + multiRefs + "</s:Body></s:Envelope>";
}

const char* const kUserReply =
    "<ns2:UserInfo s:id=\"sid1\"><iUserName>bob</iUserName><iPassword s:href=\"#sid2\"/>"
    "<iIsAdmin s:href=\"#sid3\"/><iRealName>Bob Baker</iRealName><iEMailAddress>bob@example.org</iEMailAddress>"
    "<iPhone>555-0100</iPhone></ns2:UserInfo>"
    "<ns2:Password s:id=\"sid2\"><iPassword>s3cret</iPassword><isEncrypted>1</isEncrypted></ns2:Password>"
    "<ns2:SimpleBoolean s:id=\"sid3\"><iValue>1</iValue></ns2:SimpleBoolean>";

}  // namespace

class ConnectionRecords : public XmlTest {};

TEST_F(ConnectionRecords, ConnectionInfoWritesSimpleIntegersAndANestedPassword) {
  RequestFrame t;
  ConnectionInfo info;
  info.setTagName("connectionInfo");
  info.setID(ConnectionID(JexString("c-1")));
  info.setLastHeartbeat(fixedDate());
  info.setUserName(JexString("bob"));
  info.setPassword(Password(JexString("pw")));
  info.setApplication(JexString("app"));
  info.setPort(8080);
  info.encode(t.request);
  EXPECT_EQ(t.xml(), "<s:Body><req><connectionInfo s:href=\"#sid1\"/></req>" + multiRef("ConnectionInfo", 1) +
                         "<iID s:href=\"#sid2\"/>"
                         "<iLastHeartbeat>2013-11-04T14:05:09.007Z01:00</iLastHeartbeat>"
                         "<iType s:href=\"#sid3\"/><iUserName>bob</iUserName><iPassword s:href=\"#sid4\"/>"
                         "<iService></iService><iProvider></iProvider><iApplication>app</iApplication>"
                         "<iMachine></iMachine><iIP></iIP><iPort s:href=\"#sid5\"/></ns3:ConnectionInfo>" +
                         multiRef("ConnectionID", 2) + "<iID>c-1</iID></ns3:ConnectionID>" +
                         multiRef("SimpleInteger", 3) + "<iValue>0</iValue></ns3:SimpleInteger>" +
                         multiRef("Password", 4) +
                         "<iPassword>pw</iPassword><isEncrypted>0</isEncrypted></ns3:Password>" +
                         multiRef("SimpleInteger", 5) + "<iValue>8080</iValue></ns3:SimpleInteger>" + "</s:Body>");
}

TEST_F(ConnectionRecords, UserInfoAsksForTheSimpleFormOnEveryEncode) {
  UserInfo user;
  user.setTagName("info");
  user.setUserName(JexString("bob"));
  user.setIsAdmin(true);
  for (int round = 0; round < 2; ++round) {
    RequestFrame t;
    user.encode(t.request);
    EXPECT_EQ(t.xml(), "<s:Body><req><info s:href=\"#sid1\"/></req>" + multiRef("UserInfo", 1) +
                           "<iUserName>bob</iUserName><iPassword s:href=\"#sid2\"/><iIsAdmin s:href=\"#sid3\"/>"
                           "<iRealName></iRealName><iEMailAddress></iEMailAddress><iPhone></iPhone>"
                           "</ns3:UserInfo>" +
                           multiRef("Password", 2) +
                           "<iPassword></iPassword><isEncrypted>0</isEncrypted></ns3:Password>" +
                           multiRef("SimpleBoolean", 3) + "<iValue>1</iValue></ns3:SimpleBoolean></s:Body>")
        << "round " << round;
  }
}

TEST_F(ConnectionRecords, NullRecordsAndNullMembers) {
  RequestFrame t;
  UserInfo user;
  user.setTagName("info");
  user.setUserName(JexString());  // not null yet
  JexString absent;
  absent.setNull(true);
  user.setUserName(absent);
  EXPECT_TRUE(user.getUserName().isNull());
  user.encode(t.request);
  ConnectionInfo none;
  none.setTagName("none");
  none.setNull(true);
  none.encode(t.request);
  const std::string xml = t.xml();
  EXPECT_NE(xml.find("<iUserName xsi:null=\"1\"/>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<none xsi:null=\"1\"/></req>"), std::string::npos) << xml;
  EXPECT_EQ(xml.find("ConnectionInfo"), std::string::npos) << xml;
}

TEST_F(ConnectionRecords, InsideListsMembersAreWrittenInPlace) {
  RequestFrame t;
  jex::detail::InVectorScope inVector;
  UserInfo user;
  user.setTagName("entry");
  user.setUserName(JexString("ann"));
  user.setPassword(Password(JexString("pw"), true));
  user.encode(t.request);
  EXPECT_EQ(t.xml(),
            "<s:Body><req><entry><iUserName>ann</iUserName>"
            "<iPassword><iPassword>pw</iPassword><isEncrypted>1</isEncrypted></iPassword>"
            "<iIsAdmin><iValue>0</iValue></iIsAdmin><iRealName></iRealName>"
            "<iEMailAddress></iEMailAddress><iPhone></iPhone></entry></req></s:Body>");
}

TEST_F(ConnectionRecords, UserInfoReadsABrokerReplyWithBothPasswordNames) {
  DOM_Document doc = parseReply(reply("<info s:href=\"#sid1\"/>", kUserReply));
  UserInfo user;
  user.decode(firstElement(doc, "info"));
  EXPECT_STREQ(user.getUserName(), "bob");
  EXPECT_STREQ(user.getPassword().getPassword(), "s3cret");
  EXPECT_TRUE(user.getPassword().getEncrypted());
  EXPECT_TRUE(user.isAdmin());
  EXPECT_TRUE(user.getIsAdmin());
  EXPECT_STREQ(user.getRealName(), "Bob Baker");
  EXPECT_STREQ(user.getEMailAddress(), "bob@example.org");
  EXPECT_STREQ(user.getPhone(), "555-0100");
  EXPECT_FALSE(user.getPassword().isNull());
}

TEST_F(ConnectionRecords, UserInfoReadsTheInPlaceFormOfListEntries) {
  DOM_Document doc = parseReply(
      "<entry><iUserName>ann</iUserName><iPassword><iPassword>pw</iPassword><isEncrypted>0</isEncrypted>"
      "</iPassword><iIsAdmin><iValue>1</iValue></iIsAdmin><iRealName>Ann</iRealName>"
      "<iEMailAddress>a@x</iEMailAddress></entry>");
  UserInfo user;
  user.setPhone(JexString("old"));
  user.decode(doc.getDocumentElement());
  EXPECT_STREQ(user.getUserName(), "ann");
  EXPECT_STREQ(user.getPassword().getPassword(), "pw");
  EXPECT_FALSE(user.getPassword().getEncrypted());
  EXPECT_TRUE(user.isAdmin());
  EXPECT_STREQ(user.getRealName(), "Ann");
  EXPECT_TRUE(user.getPhone().isNull());  // missing member: marked null, text kept
  EXPECT_STREQ(user.getPhone(), "old");
  EXPECT_FALSE(user.isNull());
}

TEST_F(ConnectionRecords, ConnectionInfoReadsABrokerReply) {
  DOM_Document doc = parseReply(
      reply("<info s:href=\"#sid1\"/>",
            "<ns2:ConnectionInfo s:id=\"sid1\"><iID s:href=\"#sid2\"/>"
            "<iLastHeartbeat>2013-11-04T14:05:09.007Z01:00</iLastHeartbeat><iType s:href=\"#sid3\"/>"
            "<iUserName>bob</iUserName><iPassword s:href=\"#sid4\"/><iService>render</iService>"
            "<iProvider>p1</iProvider><iApplication>app</iApplication><iMachine>m1</iMachine><iIP>10.0.0.1</iIP>"
            "<iPort s:href=\"#sid5\"/></ns2:ConnectionInfo>"
            "<ns2:ConnectionID s:id=\"sid2\"><iID>c-9</iID></ns2:ConnectionID>"
            "<ns2:SimpleInteger s:id=\"sid3\"><iValue>1</iValue></ns2:SimpleInteger>"
            "<ns2:Password s:id=\"sid4\"><iPassword>pw</iPassword><isEncrypted>0</isEncrypted></ns2:Password>"
            "<ns2:SimpleInteger s:id=\"sid5\"><iValue>4711</iValue></ns2:SimpleInteger>"));
  ConnectionInfo info;
  info.decode(firstElement(doc, "info"));
  EXPECT_STREQ(info.getID().getID(), "c-9");
  EXPECT_TRUE(info.getLastHeartbeat() == fixedDate());
  EXPECT_EQ(info.getType(), ConnectionInfo::USER);
  EXPECT_STREQ(info.getUserName(), "bob");
  EXPECT_TRUE(info.getPassword() == Password(JexString("pw")));
  EXPECT_STREQ(info.getService(), "render");
  EXPECT_STREQ(info.getProvider(), "p1");
  EXPECT_STREQ(info.getApplication(), "app");
  EXPECT_STREQ(info.getMachine(), "m1");
  EXPECT_STREQ(info.getIP(), "10.0.0.1");
  EXPECT_EQ(info.getPort(), 4711);

  // An element without children, or a missing member, leaves the record.
  ConnectionInfo kept(info);
  DOM_Document empty = parseReply("<info/>");
  kept.decode(empty.getDocumentElement());
  kept.decode(DOM_Element());
  EXPECT_TRUE(kept == info);
}

TEST_F(ConnectionRecords, PasswordEqualityAndValidity) {
  const JexString text("secret");
  EXPECT_TRUE(Password(text) == Password(text, false));
  EXPECT_FALSE(Password(text, true) == Password(text));
  EXPECT_FALSE(Password(text) == Password(JexString("other")));
  EXPECT_TRUE(Password() == Password(JexString(""), false));

  EXPECT_TRUE(Password().isValid());
  EXPECT_TRUE(Password(JexString(std::string(255, 'x').c_str())).isValid());
  EXPECT_FALSE(Password(JexString(std::string(256, 'x').c_str())).isValid());

  Password p(text, true);
  p.setEncrypted(false);
  EXPECT_FALSE(p.getEncrypted());
  EXPECT_FALSE(p.isNull());
}

TEST_F(ConnectionRecords, EqualityCopyAndAssignment) {
  UserInfo a;
  a.setUserName(JexString("bob"));
  a.setPhone(JexString("1"));
  a.setTagName("iA");
  UserInfo b(a);
  b.setPhone(JexString("2"));
  EXPECT_TRUE(a == b);  // iPhone takes no part
  b.setIsAdmin(true);
  EXPECT_FALSE(a == b);

  UserInfo target;
  target.setTagName("iTarget");
  a.setNull(true);
  target = a;
  EXPECT_STREQ(target.getPhone(), "1");  // assignment takes iPhone all the same
  EXPECT_TRUE(target.isNull());
  char tag[100];
  target.getTagName(tag);
  EXPECT_STREQ(tag, "iTarget");
  UserInfo copy(a);
  copy.getTagName(tag);
  EXPECT_STREQ(tag, "");

  ConnectionInfo x;
  x.setLastHeartbeat(fixedDate());
  ConnectionInfo y(x);
  EXPECT_TRUE(x == y);
  y.setPort(1);
  EXPECT_FALSE(x == y);
  y = x;
  y.setType(ConnectionInfo::USER);
  EXPECT_FALSE(x == y);
  y = x;
  y.setPassword(Password(JexString(""), true));
  EXPECT_FALSE(x == y);
  y = x;
  y.setNull(true);
  EXPECT_TRUE(x == y);  // null flags take no part

  EXPECT_EQ(ConnectionInfo::UNKNOWN, 0);
  EXPECT_EQ(ConnectionInfo::USER, 1);
  EXPECT_EQ(ConnectionInfo::PROVIDER, 0);
}

TEST_F(ConnectionRecords, UserInfoListEntriesAreCreatedAndFreedByClassName) {
  DOM_Document doc = parseReply(
      "<r><iList><vectorOfcom.zarq.jex.utils.UserInfo>"
      "<com.zarq.jex.utils.UserInfo><iUserName>a</iUserName></com.zarq.jex.utils.UserInfo>"
      "<com.zarq.jex.utils.UserInfo><iUserName>b</iUserName></com.zarq.jex.utils.UserInfo>"
      "</vectorOfcom.zarq.jex.utils.UserInfo></iList></r>");
  std::vector<BaseConstruct*>* out = JexList::getNewOUTVector();
  JexList list(out);
  list.setClassName(JexString("UserInfo"));
  list.decode(firstElement(doc, "iList"));
  ASSERT_EQ(out->size(), 2u);
  EXPECT_STREQ(static_cast<UserInfo*>((*out)[1])->getUserName(), "b");
  JexList::deleteOUTVector(out, "UserInfo");  // leak detection checks the entries
}
