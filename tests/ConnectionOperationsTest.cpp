// The connection and user operations through the scripted server: what each
// sends and decodes (also under an error result), Connect's conversion of
// its texts and its CR LF line ends, the two identifiers of
// GetConnectionInfo, and the OUT vectors of the list operations.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "jex/JexClientLib.h"
#include "support/OperationTable.h"
#include "support/ScriptedServer.h"

using namespace jextest;

namespace {

// Reply pieces in the broker's style.
const char* const kUserMember = "<info s:href=\"#sid1\"/>";
const char* const kUserRefs =
    "<ns2:UserInfo s:id=\"sid1\"><iUserName>bob</iUserName><iPassword s:href=\"#sid2\"/>"
    "<iIsAdmin s:href=\"#sid3\"/><iRealName>Bob Baker</iRealName><iEMailAddress>bob@example.org</iEMailAddress>"
    "<iPhone>555</iPhone></ns2:UserInfo>"
    "<ns2:Password s:id=\"sid2\"><iPassword>pw</iPassword><isEncrypted>1</isEncrypted></ns2:Password>"
    "<ns2:SimpleBoolean s:id=\"sid3\"><iValue>1</iValue></ns2:SimpleBoolean>";
const char* const kConnectionRefs =
    "<ns2:ConnectionInfo s:id=\"sid1\"><iID s:href=\"#sid2\"/>"
    "<iLastHeartbeat>2013-11-04T14:05:09.007Z01:00</iLastHeartbeat><iType s:href=\"#sid3\"/>"
    "<iUserName>ann</iUserName><iPassword s:href=\"#sid4\"/><iService>render</iService><iProvider></iProvider>"
    "<iApplication>app</iApplication><iMachine>m1</iMachine><iIP>10.0.0.2</iIP><iPort s:href=\"#sid5\"/>"
    "</ns2:ConnectionInfo>"
    "<ns2:ConnectionID s:id=\"sid2\"><iID>c-other</iID></ns2:ConnectionID>"
    "<ns2:SimpleInteger s:id=\"sid3\"><iValue>1</iValue></ns2:SimpleInteger>"
    "<ns2:Password s:id=\"sid4\"><iPassword></iPassword><isEncrypted>0</isEncrypted></ns2:Password>"
    "<ns2:SimpleInteger s:id=\"sid5\"><iValue>4711</iValue></ns2:SimpleInteger>";

std::string namesList(const char* member) {
  return std::string("<") + member + ">" +
         cdataList("Name", "string", "<string>ann</string><string>bob</string><string>cy</string>") + "</" + member +
         ">";
}

std::string userInfoList() {
  return "<UsersAsString>" +
         cdataList("UserInfo", "UserInfo",
                   "<com.zarq.jex.utils.UserInfo><iUserName>ann</iUserName><iPassword><iPassword>x</iPassword>"
                   "<isEncrypted>0</isEncrypted></iPassword><iIsAdmin><iValue>1</iValue></iIsAdmin>"
                   "</com.zarq.jex.utils.UserInfo>"
                   "<com.zarq.jex.utils.UserInfo><iUserName>bob</iUserName></com.zarq.jex.utils.UserInfo>") +
         "</UsersAsString>";
}

// A list call into an OUT vector that already holds one entry the caller
// owns; the call replaces it. Returns the names read (texts or users).
const JexResult* listCall(BrokerProxy& proxy,
                          const JexResult& (BrokerProxy::*op)(ConnectionID&, BrokerProxy::OutVector*),
                          const char* className, std::vector<std::string>* names) {
  ConnectionID connection(JexString("c-1"));
  JexString callerOwned("kept by the caller");
  BrokerProxy::OutVector* out = JexList::getNewOUTVector();
  out->push_back(&callerOwned);
  const JexResult* r = &(proxy.*op)(connection, out);
  for (BaseConstruct* entry : *out) {
    EXPECT_NE(entry, &callerOwned);
    if (std::string(className) == "UserInfo")
      names->push_back(static_cast<const char*>(static_cast<UserInfo*>(entry)->getUserName()));
    else
      names->push_back(static_cast<const char*>(*static_cast<JexString*>(entry)));
  }
  JexList::deleteOUTVector(out, className);
  return r;
}

// A row of the table (see support/OperationTable.h); the call also checks
// the out-values.
struct OperationCase {
  const char* method;
  std::vector<std::string> arguments;
  std::string members;
  std::string multiRefs;
  std::function<const JexResult*(BrokerProxy&, NoObjects&)> call;
};

std::vector<OperationCase> operationCases() {
  std::vector<OperationCase> cases;
  cases.push_back({"Connect",
                   {"connectionInfo"},
                   "<id s:href=\"#sid1\"/>",
                   "<ns2:ConnectionID s:id=\"sid1\"><iID>c-new</iID></ns2:ConnectionID>",
                   [](BrokerProxy& p, NoObjects&) {
                     ConnectionID id;
                     ConnectionInfo info;
                     info.setUserName(JexString("bob"));
                     const JexResult* r = &p.Connect(&id, info);
                     EXPECT_STREQ(id.getID(), "c-new");
                     return r;
                   }});
  cases.push_back({"GetConnectionInfo",
                   {"connectionID", "connectionID"},
                   kUserMember,
                   kConnectionRefs,
                   [](BrokerProxy& p, NoObjects&) {
                     ConnectionID mine(JexString("c-1")), asked(JexString("c-other"));
                     ConnectionInfo info;
                     const JexResult* r = &p.GetConnectionInfo(mine, asked, &info);
                     EXPECT_STREQ(info.getID().getID(), "c-other");
                     EXPECT_STREQ(info.getUserName(), "ann");
                     EXPECT_EQ(info.getType(), ConnectionInfo::USER);
                     EXPECT_EQ(info.getPort(), 4711);
                     EXPECT_EQ(info.getLastHeartbeat().getMilliSeconds(), 7);
                     return r;
                   }});
  cases.push_back({"ChangePassword", {"connectionID", "userName", "password"}, "", "", [](BrokerProxy& p, NoObjects&) {
                     ConnectionID c(JexString("c-1"));
                     JexString name("bob");
                     Password password(JexString("new"), false);
                     return &p.ChangePassword(c, name, password);
                   }});
  cases.push_back({"GetUserInfo", {"connectionID", "userName"}, kUserMember, kUserRefs, [](BrokerProxy& p, NoObjects&) {
                     ConnectionID c(JexString("c-1"));
                     JexString name("bob");
                     UserInfo info;
                     const JexResult* r = &p.GetUserInfo(c, name, &info);
                     EXPECT_STREQ(info.getRealName(), "Bob Baker");
                     EXPECT_TRUE(info.isAdmin());
                     EXPECT_TRUE(info.getPassword() == Password(JexString("pw"), true));
                     return r;
                   }});
  cases.push_back({"DeleteUser", {"connectionID", "userName"}, "", "", [](BrokerProxy& p, NoObjects&) {
                     ConnectionID c(JexString("c-1"));
                     JexString name("bob");
                     return &p.DeleteUser(c, name);
                   }});
  cases.push_back(
      {"AddUser", {"connectionID", "userName", "password"}, kUserMember, kUserRefs, [](BrokerProxy& p, NoObjects&) {
         ConnectionID c(JexString("c-1"));
         JexString name("bob");
         Password password(JexString("pw"));
         UserInfo info;
         info.setRealName(JexString("not sent"));
         const JexResult* r = &p.AddUser(c, name, password, info);
         EXPECT_STREQ(info.getRealName(), "Bob Baker");
         EXPECT_STREQ(info.getEMailAddress(), "bob@example.org");
         return r;
       }});
  cases.push_back({"SetUserInfo", {"connectionID", "userName", "info"}, "", "", [](BrokerProxy& p, NoObjects&) {
                     ConnectionID c(JexString("c-1"));
                     JexString name("bob");
                     UserInfo info;
                     info.setUserName(JexString("bob"));
                     return &p.SetUserInfo(c, name, info);
                   }});
  cases.push_back({"ListUsers", {"connectionID"}, namesList("UsersAsString"), "", [](BrokerProxy& p, NoObjects&) {
                     std::vector<std::string> names;
                     const JexResult* r = listCall(p, &BrokerProxy::ListUsers, "JexString", &names);
                     EXPECT_EQ(names, (std::vector<std::string>{"ann", "bob", "cy"}));
                     return r;
                   }});
  cases.push_back({"ListUsersInfo", {"connectionID"}, userInfoList(), "", [](BrokerProxy& p, NoObjects&) {
                     std::vector<std::string> names;
                     const JexResult* r = listCall(p, &BrokerProxy::ListUsersInfo, "UserInfo", &names);
                     EXPECT_EQ(names, (std::vector<std::string>{"ann", "bob"}));
                     return r;
                   }});
  cases.push_back(
      {"ListConnectedUsers", {"connectionID"}, namesList("ConUsersAsString"), "", [](BrokerProxy& p, NoObjects&) {
         std::vector<std::string> names;
         const JexResult* r = listCall(p, &BrokerProxy::ListConnectedUsers, "JexString", &names);
         EXPECT_EQ(names, (std::vector<std::string>{"ann", "bob", "cy"}));
         return r;
       }});
  return cases;
}

// The text of the iUserName element of a request body (as UTF-8 bytes).
std::string sentUserName(const std::string& body) {
  std::size_t at = body.find("<iUserName>");
  if (at == std::string::npos) return "";
  at += 11;
  return body.substr(at, body.find("</iUserName>", at) - at);
}

}  // namespace

TEST(ConnectionOperations, EachSendsItsMethodAndArgumentsAndDecodesItsOutValues) {
  runOperationTable<NoObjects>(operationCases(),
                               {{"NOERR", &JexResult::errNone}, {"UNKNOWN_USER", &JexResult::errUnknownUser}},
                               [](const OperationCase&, NoObjects&, const std::string&) {});
}

TEST(ConnectionOperations, AFaultLeavesOutValuesAndOutVectorAlone) {
  const std::string fault = httpOk(faultEnvelope(
      "x",
      "<id s:href=\"#sid1\"/><ns2:ConnectionID xmlns:ns2=\"n\" s:id=\"sid1\"><iID>c-new</iID></ns2:ConnectionID>"));
  ScriptedServer server;
  server.reply(fault);
  server.reply(fault);
  BrokerProxy proxy(server.url().c_str());
  ConnectionID id(JexString("before"));
  ConnectionInfo info;
  EXPECT_EQ(&proxy.Connect(&id, info), &JexResult::errUnknown);
  EXPECT_STREQ(id.getID(), "before");

  JexString callerOwned("mine");
  BrokerProxy::OutVector* out = JexList::getNewOUTVector();
  out->push_back(&callerOwned);
  EXPECT_EQ(&proxy.ListUsers(id, out), &JexResult::errUnknown);
  ASSERT_EQ(out->size(), 1u);
  EXPECT_EQ((*out)[0], &callerOwned);
  JexList::deleteOUTVector(out);
}

TEST(ConnectionOperations, ConnectSendsCrLfWhileHeartbeatKeepsLf) {
  ScriptedServer server;
  BrokerProxy proxy(server.url().c_str());
  ConnectionID id;
  ConnectionInfo info;
  info.setUserName(JexString("bob"));
  info.setApplication(JexString("two\nlines"));
  info.setMachine(JexString("already\r\nCR LF"));
  proxy.Connect(&id, info);
  const std::string connect = server.lastBody();
  EXPECT_EQ(connect.rfind("<?xml version='1.0' encoding='UTF-8' ?>\r\n<s:Envelope ", 0), 0u) << connect;
  EXPECT_EQ(connect.substr(connect.size() - 15), "</s:Envelope>\r\n");
  EXPECT_NE(connect.find("<iApplication>two\r\nlines</iApplication>"), std::string::npos) << connect;
  // The text's own carriage return travels as a character reference (a
  // parser keeps it); its line feed gets the CR of the rewrite, which the
  // parser folds away again, so the broker reads "already\r\nCR LF".
  EXPECT_NE(connect.find("<iMachine>already&#xD;\r\nCR LF</iMachine>"), std::string::npos) << connect;
  for (std::size_t i = 0; i < connect.size(); ++i) {
    if (connect[i] == '\n') {
      EXPECT_TRUE(i > 0 && connect[i - 1] == '\r') << "bare LF at " << i;
    }
  }
  EXPECT_EQ(connect.find("\r\r"), std::string::npos);

  proxy.Heartbeat(id);
  const std::string heartbeat = server.lastBody();
  EXPECT_EQ(heartbeat.find('\r'), std::string::npos);
  EXPECT_EQ(heartbeat.rfind("<?xml version='1.0' encoding='UTF-8' ?>\n<s:Envelope ", 0), 0u);
  EXPECT_EQ(heartbeat.substr(heartbeat.size() - 14), "</s:Envelope>\n");
}

TEST(ConnectionOperations, ConnectConvertsItsFourTextsInTheCallersObjectEachTime) {
  ScriptedServer server;
  BrokerProxy proxy(server.url().c_str());
  ConnectionID id;
  ConnectionInfo info;
  const char* const utf8E = "Ren\xC3\xA9";  // "René" in UTF-8
  info.setUserName(JexString(utf8E));
  info.setApplication(JexString(utf8E));
  info.setMachine(JexString(utf8E));
  info.setPassword(Password(JexString(utf8E), true));
  info.setService(JexString(utf8E));  // not converted

  proxy.Connect(&id, info);
  EXPECT_STREQ(info.getUserName(), "Ren\x8E");  // Mac OS Roman e acute
  EXPECT_STREQ(info.getApplication(), "Ren\x8E");
  EXPECT_STREQ(info.getMachine(), "Ren\x8E");
  EXPECT_STREQ(info.getPassword().getPassword(), "Ren\x8E");
  EXPECT_TRUE(info.getPassword().getEncrypted());
  EXPECT_STREQ(info.getService(), utf8E);
  const std::string first = server.lastBody();
  EXPECT_EQ(sentUserName(first), utf8E);  // travels as UTF-8
  EXPECT_NE(first.find("<iPassword>Ren\xC3\xA9</iPassword>"), std::string::npos);

  // A second call converts the already local texts again: the lone
  // Mac OS Roman byte is no UTF-8 and becomes '?'.
  proxy.Connect(&id, info);
  EXPECT_STREQ(info.getUserName(), "Ren?");
  EXPECT_STREQ(info.getPassword().getPassword(), "Ren?");
  EXPECT_EQ(sentUserName(server.lastBody()), "Ren?");
}

TEST(ConnectionOperations, ConnectConvertsAlsoWhenTheBrokerCannotBeReached) {
  int port;
  {
    ScriptedServer server;
    port = server.port();
  }
  BrokerProxy proxy(("http://127.0.0.1:" + std::to_string(port) + kServletPath).c_str());
  ConnectionID id;
  ConnectionInfo info;
  info.setUserName(JexString("\xC3\xA9"));
  EXPECT_EQ(&proxy.Connect(&id, info), &JexResult::errUnknown);
  EXPECT_STREQ(info.getUserName(), "\x8E");
}

TEST(ConnectionOperations, GetConnectionInfoSendsTheCallersIdentifierFirst) {
  ScriptedServer server;
  BrokerProxy proxy(server.url().c_str());
  ConnectionID mine(JexString("c-mine")), asked(JexString("c-asked"));
  ConnectionInfo info;
  proxy.GetConnectionInfo(mine, asked, &info);
  const std::string body = server.lastBody();
  EXPECT_NE(body.find("<ns2:GetConnectionInfoRequest><connectionID s:href=\"#sid1\"/>"
                      "<connectionID s:href=\"#sid2\"/></ns2:GetConnectionInfoRequest>"),
            std::string::npos)
      << body;
  const std::size_t first = body.find(
      "s:id=\"sid1\" xmlns:ns3=\"urn:develop-com:javaclass:com.zarq.jex.utils\">"
      "<iID>c-mine</iID>");
  const std::size_t second = body.find(
      "s:id=\"sid2\" xmlns:ns3=\"urn:develop-com:javaclass:com.zarq.jex.utils\">"
      "<iID>c-asked</iID>");
  EXPECT_NE(first, std::string::npos) << body;
  EXPECT_NE(second, std::string::npos) << body;
  EXPECT_LT(first, second);
}

TEST(ConnectionOperations, AMissingIdStillReadsTheResult) {
  ScriptedServer server;
  server.reply(httpOk(replyEnvelope("Connect", "", "", "BAD_USER_OR_PASSWORD")));
  BrokerProxy proxy(server.url().c_str());
  ConnectionID id(JexString("before"));
  ConnectionInfo info;
  EXPECT_EQ(&proxy.Connect(&id, info), &JexResult::errBadUserOrPassword);
  EXPECT_STREQ(id.getID(), "before");
  EXPECT_FALSE(id.isNull());
}
