// The SOAP envelope: the request text, result and fault extraction, member
// lookup, result codes, and the hardened parsing of replies.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "jex/JexClientLib.h"
#include "jex/dom/internal/XmlParser.h"
#include "jex/soap/SOAP_Message.h"
#include "support/ScriptedServer.h"
#include "support/XmlFixture.h"

using namespace jextest;

// Requests are built with SOAP_Message::Encode and compared with their exact text, while
// hand-written replies go through genericDecode and are then queried for a result, a fault or a
// member. Encode has to come before a reply is queried, because it fixes the name of the response
// element that is looked up. Result codes are shared static objects, so they are checked by
// address and not by content. The reference numbers (sid1, sid2) come from a counter that starts
// afresh for each envelope, which the tests check across messages, threads and a failed write.
class SoapMessage : public XmlTest {};

namespace {

// The comparisons are exact, so attribute order, quote style and the line break after the
// declaration all count. Body and Envelope stay open here; each expected text closes them itself.
constexpr const char* kEnvelopeStart =
    "<?xml version='1.0' encoding='UTF-8' ?>\n"
    "<s:Envelope xmlns:ns2=\"urn:schemas-zarq-com:jexbroker\" xmlns:s=\"urn:schemas-xmlsoap-org:soap.v1\" "
    "xmlns:xsi=\"http://www.w3.org/1999/XMLSchema/instance\"><s:Body>";

// Suits only replies that parse, since genericDecode throws on others. Replies given to it must
// name their response element HeartbeatResponse to be found.
SOAP_Message parsed(const std::string& text) {
  SOAP_Message m;
  m.Encode("Heartbeat", 0);  // sets the response element name
  m.genericDecode(DOMString(text.c_str()));
  return m;
}

// The reference and the target's id are separate parameters so that a case can make them disagree,
// as with "#sid1" and "sid2". The inner text is inserted as raw markup and must be well formed.
std::string resultReply(const std::string& href, const std::string& id, const std::string& inner) {
  return "<s:Envelope xmlns:s='urn:schemas-xmlsoap-org:soap.v1' xmlns:ns2='urn:x'><s:Body>"
         "<ns2:HeartbeatResponse><jexresult s:href='" +
         href + "'/></ns2:HeartbeatResponse><ns2:JexResult s:id='" + id + "'>" + inner +
         "</ns2:JexResult></s:Body></s:Envelope>";
}

}  // namespace

TEST_F(SoapMessage, EncodeHeartbeat) {
  SOAP_Message m;
  ConnectionID id(JexString("abc"));
  id.setTagName("connectionID");
  // The number is the count of constructs that follow, each passed as a BaseConstruct pointer.
  DOMString text = m.Encode("Heartbeat", 1, static_cast<BaseConstruct*>(&id));
  // A record is not written inside the request: its argument element holds only a reference, and
  // the body follows as a sibling of the request element.
  EXPECT_EQ(text.transcode(),
            std::string(kEnvelopeStart) +
                "<ns2:HeartbeatRequest><connectionID s:href=\"#sid1\"/></ns2:HeartbeatRequest>"
                "<ns3:ConnectionID s:id=\"sid1\" xmlns:ns3=\"urn:develop-com:javaclass:com.zarq.jex.utils\">"
                "<iID>abc</iID></ns3:ConnectionID></s:Body></s:Envelope>\n");
  EXPECT_EQ(m.GetRequestElement().getTagName(), DOMString("ns2:HeartbeatRequest"));

  // The next envelope numbers from sid1 again; no argument gives an empty element.
  SOAP_Message again;
  // Had the count run on from the first envelope, this record would be sid2 and the search for
  // "sid1" would fail.
  EXPECT_NE(again.Encode("Disconnect", 1, static_cast<BaseConstruct*>(&id)).transcode().find("sid1"),
            std::string::npos);
  SOAP_Message none;
  EXPECT_EQ(none.Encode("ListThings", 0).transcode(),
            std::string(kEnvelopeStart) + "<ns2:ListThingsRequest/></s:Body></s:Envelope>\n");
}

// Every argument is written, however many there are, in order.
TEST_F(SoapMessage, EncodeTakesAnyNumberOfArguments) {
  // This vector owns the strings and args only borrows them. Growing it moves the pointers, not
  // the strings, so the addresses already in args stay valid.
  std::vector<std::unique_ptr<JexString>> texts;
  std::vector<BaseConstruct*> args;
  for (int i = 0; i < 12; ++i) {
    texts.push_back(std::make_unique<JexString>(std::to_string(i).c_str()));
    // Tag and text carry the same number, so argument 3 becomes <a3>3</a3> and a swapped or lost
    // argument shows up.
    texts.back()->setTagName(("a" + std::to_string(i)).c_str());
    args.push_back(texts.back().get());
  }
  SOAP_Message m;
  const std::string text = m.Encode("Many", args).transcode();
  std::string expected;
  for (int i = 0; i < 12; ++i)
    expected += "<a" + std::to_string(i) + ">" + std::to_string(i) + "</a" + std::to_string(i) + ">";
  // Including both request tags in the search also rules out extra arguments before or after the
  // twelve. Strings are written in place, without references.
  EXPECT_NE(text.find("<ns2:ManyRequest>" + expected + "</ns2:ManyRequest>"), std::string::npos) << text;
}

// Envelopes written on several threads at once each number their own
// multi-reference elements from sid1, exactly as one thread alone does.
TEST_F(SoapMessage, ThreadsNumberTheirOwnReferences) {
  SOAP_Message one;
  UserInfo info;
  info.setTagName("info");
  info.setUserName(JexString("u"));
  ConnectionID id(JexString("c"));
  id.setTagName("connectionID");
  // Built on one thread before the others start, this text is the yardstick for every envelope
  // below.
  const std::string expected =
      one.Encode("SetUserInfo", 2, static_cast<BaseConstruct*>(&id), static_cast<BaseConstruct*>(&info)).transcode();
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    // The lambda captures locals by reference, which holds only because the threads are joined
    // before those locals go away. The shared info is only copied from.
    threads.emplace_back([&] {
      UserInfo myInfo(info);
      // Setting the tag again keeps the text independent of whether copying a record carries its
      // tag along.
      myInfo.setTagName("info");
      ConnectionID myId(JexString("c"));
      myId.setTagName("connectionID");
      for (int i = 0; i < 300; ++i) {
        SOAP_Message m;
        // Mismatches are only counted here and judged after the join. With 8 threads of 300
        // envelopes, 2400 texts must match.
        if (m.Encode("SetUserInfo", 2, static_cast<BaseConstruct*>(&myId), static_cast<BaseConstruct*>(&myInfo))
                .transcode() != expected)
          ++wrong;
      }
    });
  }
  // Joining comes before the count is read, and a std::thread destroyed while still joinable would
  // end the process.
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
}

TEST_F(SoapMessage, EncodeFailureResetsTheCounter) {
  SOAP_Message m;
  ConnectionID good, bad;
  good.setTagName("connectionID");
  bad.setTagName("");  // not a valid element name
  // The good record stands first, so the failure strikes with an argument already ahead of it.
  EXPECT_THROW(m.Encode("Heartbeat", 2, static_cast<BaseConstruct*>(&good), static_cast<BaseConstruct*>(&bad)),
               DOM_DOMException);
  char sid[10];
  BaseConstruct::getSID(sid);
  // The state before any number is given out is sid0, so the next envelope starts at sid1 even
  // though this one threw.
  EXPECT_STREQ(sid, "sid0");
}

TEST_F(SoapMessage, GetJexResultCases) {
  struct Case {
    const char* what;
    std::string reply;
    const JexResult* expected;
  };
  // The id is matched by its beginning: "#sid1" accepts "sid10" but not "sid2", and an empty
  // reference matches nothing. The resultString may lie deeper than a direct child, unlike the
  // members read by decode. Whatever cannot be resolved ends as errUnknown instead of an
  // exception.
  const Case cases[] = {
      {"matching id", resultReply("#sid1", "sid1", "<resultString>NOERR</resultString>"), &JexResult::errNone},
      {"other id", resultReply("#sid1", "sid2", "<resultString>NOERR</resultString>"), &JexResult::errUnknown},
      {"prefix match", resultReply("#sid1", "sid10", "<resultString>NOERR</resultString>"), &JexResult::errNone},
      {"blank in code", resultReply("#sid1", "sid1", "<resultString>CANT PAUSE</resultString>"),
       &JexResult::errCantPause},
      {"no resultString", resultReply("#sid1", "sid1", ""), &JexResult::errUnknown},
      {"empty resultString", resultReply("#sid1", "sid1", "<resultString/>"), &JexResult::errUnknown},
      {"deep resultString", resultReply("#sid1", "sid1", "<x><resultString>NO_JOBS</resultString></x>"),
       &JexResult::errNoJobs},
      {"empty href", resultReply("", "sid1", "<resultString>NOERR</resultString>"), &JexResult::errUnknown},
      {"no jexresult",
       "<s:Envelope xmlns:s='u'><s:Body><ns2:JexResult xmlns:ns2='v' s:id='sid1'><resultString>NOERR"
       "</resultString></ns2:JexResult></s:Body></s:Envelope>",
       &JexResult::errUnknown},
  };
  for (const Case& c : cases) {
    SOAP_Message m = parsed(c.reply);
    // Comparing addresses shows that the shared result object itself is returned, not an equal
    // copy.
    EXPECT_EQ(&m.GetJexResult(), c.expected) << c.what;
  }
}

TEST_F(SoapMessage, FaultTexts) {
  // Longer than the 100-character buffer below, to force the text to be cut.
  std::string longText(150, 'f');
  SOAP_Message m = parsed(
      "<s:Envelope xmlns:s='urn:schemas-xmlsoap-org:soap.v1'><s:Body><s:Fault><faultcode>s:Client</faultcode>"
      "<faultstring>" +
      longText + "</faultstring><detail><x/></detail></s:Fault></s:Body></s:Envelope>");
  EXPECT_TRUE(m.bCheckFault());
  Fault f = m.GetFault();
  char buffer[100];
  f.vGetFaultCode(buffer);
  EXPECT_STREQ(buffer, "s:Client");
  f.vGetFaultString(buffer);
  // Of the 150 characters 99 are kept, which with the terminating zero exactly fills the buffer.
  EXPECT_EQ(std::string(buffer), std::string(99, 'f'));
  f.vGetFaultRunCode(buffer);
  EXPECT_STREQ(buffer, "");
  f.vGetFaultDetail(buffer);  // first child is an element: not stored
  EXPECT_STREQ(buffer, "");

  SOAP_Message clean = parsed(resultReply("#sid1", "sid1", "<resultString>NOERR</resultString>"));
  EXPECT_FALSE(clean.bCheckFault());
  // Asking for the fault of a reply without one is allowed and gives empty texts.
  clean.GetFault().vGetFaultCode(buffer);
  EXPECT_STREQ(buffer, "");
}

TEST_F(SoapMessage, MembersAreDirectChildrenOfTheResponse) {
  SOAP_Message m = parsed(
      "<b xmlns:s='s' xmlns:ns2='n'><ns2:HeartbeatResponse><other><id s:href='#sid1'/></other><id>direct</id>"
      "<info><iID>I</iID></info></ns2:HeartbeatResponse><ns2:JobID s:id='sid1'><iID>J</iID></ns2:JobID></b>");
  // A starting value tells "left alone" from "set to empty". Had the nested reference been
  // followed, the ID would read "J".
  JobID deep(JexString("unchanged"));
  m.decode("id", &deep);  // the first "id" lies inside another member: a null element
  EXPECT_STREQ(deep.getID(), "unchanged");
  JobID direct;
  // This member has no reference, so its fields are read from its own children.
  m.decode("info", &direct);
  EXPECT_STREQ(direct.getID(), "I");
}

TEST(JexResultCodes, MakeFromString) {
  struct Case {
    const char* text;
    const JexResult* expected;
  };
  // Texts are matched exactly, including case and the blank in "CANT PAUSE". The wire text need
  // not resemble the constant: BAD_JOB_ID gives errUnknownJobID.
  const Case cases[] = {{"NOERR", &JexResult::errNone},
                        {"CANT PAUSE", &JexResult::errCantPause},
                        {"CANT_PAUSE", &JexResult::errUnknown},
                        {"noerr", &JexResult::errUnknown},
                        {"", &JexResult::errUnknown},
                        {"UNKNOWN", &JexResult::errUnknown},
                        {"NOTIFY_POPUP_HOST_NOT_FOUND", &JexResult::errNotifyPopUpHostNotFound},
                        {"BAD_JOB_ID", &JexResult::errUnknownJobID},
                        {"UNABLE_TO_FIND_BROKER", &JexResult::errNoBrokerFound},
                        {"CANT_DELETE_ADMINISTRATOR", &JexResult::errCantDeleteAdmin}};
  for (const Case& c : cases) EXPECT_EQ(&JexResult::makeFromString(c.text), c.expected) << c.text;
  EXPECT_TRUE(JexResult::errNone == JexResult::errNone);
  EXPECT_FALSE(JexResult::errNone == JexResult::errUnknown);
  EXPECT_STREQ(JexResult::errCantPause.getJexResult(), "CANT PAUSE");
  // The wire name, to print: every text that maps onto its own result.
  for (const Case& c : cases) {
    // Several texts fall back to errUnknown, so they cannot be recovered from it; its own name is
    // checked after the loop.
    if (c.expected != &JexResult::errUnknown) {
      EXPECT_STREQ(c.expected->name(), c.text);
    }
  }
  EXPECT_STREQ(JexResult::errUnknown.name(), "UNKNOWN");
}

TEST_F(SoapMessage, ResultEncodesNothing) {
  DOM_Element root;
  DOM_Document doc = makeDocument("r", &root);
  // The shared results are const but encode is not a const member, hence the cast.
  const_cast<JexResult&>(JexResult::errNone).encode(root);
  EXPECT_FALSE(root.hasChildNodes());
}

// The parser of replies refuses a document type declaration, so external
// entities and entity bombs never get a chance.
TEST_F(SoapMessage, HardenedParserRefusesDoctypes) {
  const std::string secret = testing::TempDir() + "jex_secret.txt";
  // The temporary stream closes at the end of this statement, so the text is on disk before any
  // parser could read it.
  std::ofstream(secret) << "TOP-SECRET";
  ScriptedServer server;

  std::string bomb = "<!DOCTYPE lolz [<!ENTITY lol \"lol\">";
  std::string prev = "lol";
  // Each level refers ten times to the one before: lol1 stands for 10 copies of "lol", lol9 for
  // 10^9, about three billion characters if expanded.
  for (int i = 1; i <= 9; ++i) {
    std::string name = "lol" + std::to_string(i);
    bomb += "<!ENTITY " + name + " \"";
    for (int k = 0; k < 10; ++k) bomb += "&" + prev + ";";
    bomb += "\">";
    prev = name;
  }
  bomb += "]><lolz>&lol9;</lolz>";

  const std::string attacks[] = {
      "<?xml version='1.0'?><!DOCTYPE r [<!ENTITY e SYSTEM 'file://" + secret + "'>]><r>&e;</r>",
      "<?xml version='1.0'?><!DOCTYPE r [<!ENTITY e SYSTEM '" + server.url("/entity") + "'>]><r>&e;</r>",
      "<?xml version='1.0'?><!DOCTYPE r SYSTEM '" + server.url("/dtd") + "'><r/>",
      bomb,
  };
  for (const std::string& attack : attacks) {
    SOAP_Message m;
    // The message shows only the first 60 characters, enough to tell the cases apart without
    // printing the whole bomb.
    EXPECT_ANY_THROW(m.genericDecode(DOMString(attack.c_str()))) << attack.substr(0, 60);
    // A refused reply leaves no partly built document behind.
    EXPECT_TRUE(m.GetDOM_Document().isNull());
  }
  // This check must precede the proxy call below, which sends a request to the same server.
  EXPECT_TRUE(server.requests().empty());

  // A reply that is a DOCTYPE attack ends the operation with errUnknown.
  server.replyBody(attacks[0]);
  BrokerProxy proxy(server.url().c_str());
  ConnectionID id;
  // Through the proxy the parser's refusal arrives as a result code, not as an exception.
  EXPECT_EQ(&proxy.Heartbeat(id), &JexResult::errUnknown);
  std::remove(secret.c_str());
}

TEST_F(SoapMessage, ParseFailures) {
  SOAP_Message m;
  EXPECT_ANY_THROW(m.genericDecode(DOMString("")));
  EXPECT_ANY_THROW(m.genericDecode(DOMString("<a><b></a>")));
  // Replies are read as UTF-8 only: a text declaring another encoding is
  // refused rather than read as something it does not say it is.
  const std::string latin = "<?xml version='1.0' encoding='ISO-8859-1'?><a>\xC3\xA9</a>";
  // The bytes C3 A9 are one character in UTF-8 but two in ISO-8859-1, so ignoring the declaration
  // would silently change the text.
  EXPECT_THROW(m.genericDecode(DOMString::fromUTF8(latin.data(), latin.size())), jex::detail::EncodingRefused);
  const std::string utf8 = "<?xml version='1.0' encoding='utf-8'?><a>\xC3\xA9</a>";
  // The same message object is used after three failed decodes, so a failure must not spoil it.
  // The encoding name is accepted in lower case too.
  m.genericDecode(DOMString::fromUTF8(utf8.data(), utf8.size()));
  // Two UTF-8 bytes went in and transcode gives a single byte, so its output is not UTF-8.
  EXPECT_EQ(m.GetDOM_Document().getDocumentElement().getFirstChild().getNodeValue().transcode(), "\x8E");
}
