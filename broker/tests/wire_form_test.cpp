// The reply forms byte for byte, and the value forms the broker reads.
#include <gtest/gtest.h>

#include <regex>

#include "Client.h"

using namespace jexbroker;

namespace {

// Must be the password the started broker has for admin; the fixture and the strict-mode test both
// log in with it.
const char kAdminPw[] = "Adm1n-Pa55";

// Dates other than the epoch (which stands for "not reached yet") vary.
std::string maskDates(const std::string& s) {
  // The lookahead leaves the epoch unmasked, so a test can still tell a time that was set from one
  // that was not. The pattern is static so that it is compiled once.
  static const std::regex date(
      "(?!1970-01-01T00:00:00\\.000Z00:00)\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}\\.\\d{3}Z00:00");
  return std::regex_replace(s, date, "DATE");
}

// Shared by the expected replies below. Quote style, attribute order and the line break after the
// declaration all count, since bodies are compared as whole strings.
const char kEnvelopeStart[] =
    "<?xml version='1.0' encoding='UTF-8'?>\n"
    "<s:Envelope xmlns:s=\"urn:schemas-xmlsoap-org:soap.v1\" "
    "xmlns:xsi=\"http://www.w3.org/1999/XMLSchema/instance\" "
    "xmlns:ns2=\"urn:schemas-zarq-com:jexbroker\"><s:Body>";
const char kEnvelopeEnd[] = "</s:Body></s:Envelope>\n";

// Gives each test its own broker and directory, so accounts, services and job numbers start
// afresh. The members are initialised in the order written: the broker needs the directory and the
// client needs the broker.
class WireForm : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(broker.started());
    admin = c.connect("admin", kAdminPw);
  }
  TempDir dir;
  BrokerProcess broker{dir};
  Client c{broker};
  std::string admin;
};

TEST_F(WireForm, GetUserInfoReplyIsByteExact) {
  c.addUser(admin, "alice", "alice-pw");
  // A hex escape takes in every hex digit after it. Here "o" ends it; a letter from a to f in that
  // place would have to go into a separate string literal.
  TUser u{"alice", false, "Alice Mu\xC3\xB1oz", "alice@example.org", "+1 555 0100"};
  ASSERT_EQ(c.result(Req("SetUserInfo").conn(admin).text("userName", "alice").userInfo("info", u)), "NOERR");

  // post gives the raw HTTP reply, which the byte comparison needs; result() would give only the
  // result string.
  HttpReply r = c.post(Req("GetUserInfo").conn(admin).text("userName", "alice"));
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.header("Content-Type"), "text/xml; charset=UTF-8");
  EXPECT_FALSE(r.hasHeader("Transfer-Encoding"));
  // Ids are given depth first: the user record is sid1, its boolean sid2, and the result comes
  // last as sid3. Strings stand in place, while the boolean gets an element of its own. The
  // password is sent as null even though the account has one.
  EXPECT_EQ(r.body, std::string(kEnvelopeStart) +
                        "<ns2:GetUserInfoResponse><info s:href=\"#sid1\"/><jexresult s:href=\"#sid3\"/>"
                        "</ns2:GetUserInfoResponse>"
                        "<ns2:UserInfo s:id=\"sid1\"><iUserName>alice</iUserName><iPassword xsi:null=\"1\"/>"
                        "<iIsAdmin s:href=\"#sid2\"/><iRealName>Alice Mu\xC3\xB1oz</iRealName>"
                        "<iEMailAddress>alice@example.org</iEMailAddress><iPhone>+1 555 0100</iPhone>"
                        "</ns2:UserInfo>"
                        "<ns2:SimpleBoolean s:id=\"sid2\"><iValue>0</iValue></ns2:SimpleBoolean>"
                        "<ns2:JexResult s:id=\"sid3\"><resultString>NOERR</resultString></ns2:JexResult>" +
                        kEnvelopeEnd);

  // A null record uses up no id, so the result moves from sid3 to sid1.
  HttpReply unknown = c.post(Req("GetUserInfo").conn(admin).text("userName", "nobody"));
  EXPECT_EQ(unknown.body, std::string(kEnvelopeStart) +
                              "<ns2:GetUserInfoResponse><info xsi:null=\"1\"/><jexresult s:href=\"#sid1\"/>"
                              "</ns2:GetUserInfoResponse>"
                              "<ns2:JexResult s:id=\"sid1\"><resultString>UNKNOWN_USER</resultString>"
                              "</ns2:JexResult>" +
                              kEnvelopeEnd);
}

TEST_F(WireForm, ListJobsInfoReplyIsByteExact) {
  c.addUser(admin, "alice", "alice-pw");
  c.addService(admin, "render");
  c.addProvider(admin, "render", "p1", "alice");
  std::string alice = c.connect("alice", "alice-pw", "demo-app");
  TJob j1;
  j1.name = "first";
  j1.priority = 5;
  // The first job of a fresh broker is J1; the literal ids here and below rely on no job having
  // been submitted before.
  ASSERT_EQ(c.submitJob(alice, "render", j1), "J1");
  TJob j2;
  j2.name = "second";
  ASSERT_EQ(c.submitJob(alice, "render", j2), "J2");
  std::string p1 = c.connectProvider("alice", "alice-pw", "render", "p1");
  // J1 comes first by priority; the optional job id takes J2.
  ASSERT_EQ(c.result(Req("AcceptRequests").conn(p1).jobId("jobID", "J2")), "NOERR");
  // Becomes the status of J2 in the expected list: 100 percent, four of four items, "finished".
  TJob done;
  done.percent = 100;
  done.itemsDone = 4;
  done.totalItems = 4;
  done.statusName = "finished";
  ASSERT_EQ(c.result(Req("SubmitResults")
                         .conn(p1)
                         .jobId("jobID", "J2")
                         .jobInfo("jobInfo", done)
                         .jobParams("parameterListAsString", {})),
            "NOERR");

  // The default job info serves as the filter and narrows nothing down here: both jobs come back,
  // though they differ in priority, state and provider.
  HttpReply r = c.post(Req("ListJobsInfo").conn(alice).jobInfo("jobInfo", TJob{}));
  // Builds the expected entry for one job; only what differs between J1 and J2 is a parameter.
  // Submit and state times are set for both jobs, so they are always the mask.
  auto job = [](const std::string& id, int prio, int state, const std::string& provider, const std::string& name64,
                const std::string& start, const std::string& complete, const std::string& status) {
    // Inside the CDATA document values are nested in place, without the references used at the top
    // level. The name is Base64: "first" has five bytes and becomes "Zmlyc3Q=" with one pad
    // character, "second" has six and needs none.
    return "<com.zarq.jex.utils.JobInfo><iID><iID>" + id +
           "</iID></iID><iBatchID><iID></iID></iBatchID>"
           "<iService>render</iService><iPriority><iValue>" +
           std::to_string(prio) + "</iValue></iPriority><iState><iValue>" + std::to_string(state) +
           "</iValue></iState><iProvider>" + provider +
           "</iProvider><iPreferredProvider></iPreferredProvider><iConsumer>demo-app</iConsumer>"
           "<iUser>alice</iUser><iName>" +
           name64 + "</iName><iIgnoreResults><iValue>0</iValue></iIgnoreResults><iStartTime>" + start +
           "</iStartTime><iSubmitTime>DATE</iSubmitTime><iStateTime>DATE</iStateTime>"
           "<iCompleteTime>" +
           complete + "</iCompleteTime>" + status +
           "<iErr><iDescription></iDescription><iSeverity>0</iSeverity></iErr>"
           "<iNotify><iAddress></iAddress><iPort><iValue>0</iValue></iPort><iType><iValue>0</iValue>"
           "</iType><iNotifyErrors><iValue>0</iValue></iNotifyErrors><iNotifyComplete><iValue>0"
           "</iValue></iNotifyComplete></iNotify></com.zarq.jex.utils.JobInfo>";
  };
  // J1 was never accepted, so its start and complete times are still the epoch, which maskDates
  // leaves alone.
  const std::string epoch = "1970-01-01T00:00:00.000Z00:00";
  // J1 is expected in state 1 without a provider, J2 in state 3 with provider p1. J1 comes first.
  std::string expected = std::string(kEnvelopeStart) +
                         "<ns2:ListJobsInfoResponse><JobInfosAsString><![CDATA[<?xml version='1.0' encoding='UTF-8'?>"
                         "<com.zarq.jex.utils.JobInfoList><iList><vectorOfcom.zarq.jex.utils.JobInfo>" +
                         job("J1", 5, 1, "", "Zmlyc3Q=", epoch, epoch,
                             "<iStatus><iPercentDone>0.000000</iPercentDone><iMillisecondsLeft>0</iMillisecondsLeft>"
                             "<iItemsDone>0</iItemsDone><iTotalItems>0</iTotalItems><iStatusName></iStatusName>"
                             "<iStatusDetail></iStatusDetail></iStatus>") +
                         job("J2", 0, 3, "p1", "c2Vjb25k", "DATE", "DATE",
                             "<iStatus><iPercentDone>100.000000</iPercentDone><iMillisecondsLeft>0</iMillisecondsLeft>"
                             "<iItemsDone>4</iItemsDone><iTotalItems>4</iTotalItems><iStatusName>finished"
                             "</iStatusName><iStatusDetail></iStatusDetail></iStatus>") +
                         "</vectorOfcom.zarq.jex.utils.JobInfo></iList></com.zarq.jex.utils.JobInfoList>]]>"
                         "</JobInfosAsString><jexresult s:href=\"#sid1\"/></ns2:ListJobsInfoResponse>"
                         "<ns2:JexResult s:id=\"sid1\"><resultString>NOERR</resultString></ns2:JexResult>" +
                         kEnvelopeEnd;
  EXPECT_EQ(maskDates(r.body), expected);
}

TEST_F(WireForm, TopLevelJobInfoIsNumberedDepthFirst) {
  c.addService(admin, "render");
  c.addProvider(admin, "render", "p1");
  std::string id = c.submitJob(admin, "render", TJob{});
  HttpReply r = c.post(Req("GetJobInfo").conn(admin).jobId("jobID", id));
  // The record, its two ids, priority, state, flag, status, error, notify and
  // the notify's four simple values; the result last.
  std::vector<std::string> order;
  // Matches only the opening tags that carry an id; references use s:href and are passed over.
  // Group 1 is the type, group 2 the number. The regex must outlive the iterators, which keep a
  // pointer to it.
  static const std::regex multi("<ns2:(\\w+) s:id=\"sid(\\d+)\">");
  for (auto it = std::sregex_iterator(r.body.begin(), r.body.end(), multi); it != std::sregex_iterator(); ++it)
    order.push_back((*it)[2].str() + ":" + (*it)[1].str());
  // The matches are in document order, so this checks both the numbering and the order in which
  // the elements are written.
  EXPECT_EQ(order, (std::vector<std::string>{"1:JobInfo", "2:JobID", "3:JobID", "4:SimpleInteger", "5:SimpleInteger",
                                             "6:SimpleBoolean", "7:JobStatus", "8:JobError", "9:NotifyInfo",
                                             "10:SimpleInteger", "11:SimpleInteger", "12:SimpleBoolean",
                                             "13:SimpleBoolean", "14:JexResult"}));
  // sid2 is the job's own id; sid3 belongs to the batch id, which has the same type.
  EXPECT_NE(r.body.find("<ns2:JobID s:id=\"sid2\"><iID>" + id + "</iID></ns2:JobID>"), std::string::npos);
}

// Rewrites the first element named `name` below n (depth first).
XNode* findNode(XNode& n, const std::string& name) {
  // Each child is tested before its own descendants, and n itself is never a match. Names are
  // compared with their prefix, as in "ns3:JobInfo". The pointer returned belongs to the tree and
  // holds only while that element stays in it.
  for (auto& k : n.kids) {
    if (k->kind == XNode::Element && k->name == name) return k.get();
    if (XNode* f = findNode(*k, name)) return f;
  }
  // Callers dereference the result without a check, so the name they ask for must be in the
  // request.
  return nullptr;
}

// Turns a member into plain text in place. Clearing the attributes drops its s:href; the element
// it referred to stays in the body with nothing pointing at it.
void setPlain(XNode& n, const std::string& text) {
  n.attrs.clear();
  n.kids.clear();
  n.addText(text);
}

TEST_F(WireForm, IntegersAndBooleansReadInAllThreeForms) {
  c.addService(admin, "render");
  c.addProvider(admin, "render", "p1");
  // One way of writing a member, the result expected from SubmitJob and, where the job is
  // accepted, the priority it should then have.
  struct Case {
    const char* label;
    std::function<void(XNode&)> edit;  // on the JobInfo multi-reference element
    std::string result;
    std::string priority;  // read back
  };
  // The refused values each break one rule: "7x" has a character after the digits, 4294967296 is 2
  // to the power 32 and would wrap to 0 if it were cut to 32 bits, and a boolean is only 0 or 1.
  std::vector<Case> cases = {
      {"simple (reference)", [](XNode&) {}, "NOERR", "0"},
      {"plain", [](XNode& j) { setPlain(*findNode(j, "iPriority"), "-12"); }, "NOERR", "-12"},
      {"in place",
       [](XNode& j) {
         // The reference is removed first, so that the nested iValue is the member's only value.
         XNode& p = *findNode(j, "iPriority");
         p.attrs.clear();
         p.add("iValue").addText("7");
       },
       "NOERR", "7"},
      {"plain boolean", [](XNode& j) { setPlain(*findNode(j, "iIgnoreResults"), "1"); }, "NOERR", "0"},
      {"not a number", [](XNode& j) { setPlain(*findNode(j, "iPriority"), "7x"); }, "SOAP_BAD_PARAMETER_TYPE", ""},
      {"beyond 32 bits", [](XNode& j) { setPlain(*findNode(j, "iPriority"), "4294967296"); }, "SOAP_BAD_PARAMETER_TYPE",
       ""},
      {"boolean 2", [](XNode& j) { setPlain(*findNode(j, "iIgnoreResults"), "2"); }, "SOAP_BAD_PARAMETER_TYPE", ""},
      {"null member takes its default",
       [](XNode& j) {
         // xsi:null takes the place of the reference, and the job then reads back with priority 0.
         XNode& p = *findNode(j, "iPriority");
         p.attrs.clear();
         p.attr("xsi:null", "1");
       },
       "NOERR", "0"},
  };
  for (const Case& k : cases) {
    // The request is built anew for each case, because the edits change its tree.
    Req r("SubmitJob");
    r.conn(admin).text("serviceName", "render").jobInfo("jobInfo", TJob{});
    // The edit has to follow jobInfo(), which creates the element that is looked up here.
    k.edit(*findNode(r.body(), "ns3:JobInfo"));
    r.jobParams("parameterListAsString", {});
    ReplyDoc d = c.call(r);
    // Fatal, because the lines below need the id of a job that was accepted.
    ASSERT_EQ(d.result(), k.result) << k.label;
    if (k.result != "NOERR") continue;
    // The priority is read back from the stored job, since NOERR alone would not show which value
    // the broker took.
    ReplyDoc info = c.call(Req("GetJobInfo").conn(admin).jobId("jobID", Client::idOf(d, "jobID")));
    EXPECT_EQ(info.member("jobInfo").child("iPriority").value(), k.priority) << k.label;
  }
}

TEST_F(WireForm, BadReferencesAndMissingArgumentsAreRefused) {
  struct Case {
    const char* label;
    // Edits the whole request, as some cases change the argument itself and others the element it
    // refers to.
    std::function<void(Req&)> edit;
    std::string result;
  };
  // The first case relies on s:href being the first attribute of connectionID, and on no element
  // having the id sid9. In the second the reference resolves, but to an element of another type. A
  // null argument counts as missing, and so does one under a misspelt name.
  std::vector<Case> cases = {
      {"dangling s:href", [](Req& r) { findNode(r.request(), "connectionID")->attrs[0].second = "#sid9"; },
       "SOAP_BAD_PARAMETER_TYPE"},
      {"wrong type name", [](Req& r) { findNode(r.body(), "ns3:ConnectionID")->name = "ns3:JobID"; },
       "SOAP_BAD_PARAMETER_TYPE"},
      {"null argument",
       [](Req& r) {
         // The text has to go as well, so that the element is purely null and does not carry a
         // value next to the null mark.
         XNode& u = *findNode(r.request(), "userName");
         u.kids.clear();
         u.attr("xsi:null", "1");
       },
       "SOAP_MISSING_PARAMETER"},
      {"missing argument", [](Req& r) { findNode(r.request(), "userName")->name = "userNom"; },
       "SOAP_MISSING_PARAMETER"},
  };
  for (const Case& k : cases) {
    Req r("GetUserInfo");
    r.conn(admin).text("userName", "admin");
    k.edit(r);
    EXPECT_EQ(c.result(r), k.result) << k.label;
  }
}

TEST_F(WireForm, MalformedBase64IsABadParameter) {
  c.addService(admin, "render");
  c.addProvider(admin, "render", "p1");
  // In turn: a length that is no multiple of four, padding followed by data, characters outside
  // the alphabet, and two valid groups parted by a line break. The last shows that line breaks are
  // not skipped.
  for (const char* bad : {"abc", "ab=c", "@@@@", "YWJj\nYWJj"}) {
    Req r("SubmitJob");
    r.conn(admin).text("serviceName", "render").jobInfo("jobInfo", TJob{});
    // The search starts inside the job info, so an iName elsewhere in the body cannot be picked by
    // mistake.
    setPlain(*findNode(*findNode(r.body(), "ns3:JobInfo"), "iName"), bad);
    r.jobParams("parameterListAsString", {});
    EXPECT_EQ(c.result(r), "SOAP_BAD_PARAMETER_TYPE") << bad;
  }
  // A STRING parameter's value is Base64 as well; an INT one is not.
  std::vector<TParam> params{param("n", "42", "INT", "INT")};
  Req ok("SubmitJob");
  // "42" has two characters and would fail as Base64 by its length, so NOERR shows that it was not
  // decoded.
  ok.conn(admin).text("serviceName", "render").jobInfo("jobInfo", TJob{}).jobParams("parameterListAsString", params);
  EXPECT_EQ(c.result(ok), "NOERR");
}

TEST_F(WireForm, CarriageReturnsSurviveAsCharacterReferences) {
  // Connect arrives with CR LF line ends (every connect of these tests); a
  // carriage return inside a value is written back as &#xD;.
  c.addUser(admin, "bob", "bob-pw");
  Req set("SetUserInfo");
  set.conn(admin).text("userName", "bob").userInfo("info", TUser{"bob", false, "x", "", ""});
  // The envelope is edited as text, so that the character reference reaches the wire exactly as
  // written here.
  std::string env = set.envelope();
  // 24 is the length of the element being replaced. If the envelope stopped containing it, find
  // would give npos and replace would throw.
  env.replace(env.find("<iRealName>x</iRealName>"), 24, "<iRealName>a&#xD;b</iRealName>");
  // Posted by hand because the client builds its body from a Req, which does not know of the edit.
  // The reference matters: an XML parser turns a literal carriage return into a line feed.
  HttpReply h = httpExchange(c.port(), libraryPost(c.port(), BrokerProcess::servletPath(), "SetUserInfo", env));
  ASSERT_EQ(ReplyDoc(h.body).result(), "NOERR");
  HttpReply got = c.post(Req("GetUserInfo").conn(admin).text("userName", "bob"));
  EXPECT_NE(got.body.find("<iRealName>a&#xD;b</iRealName>"), std::string::npos) << got.body;
}

// Stands outside the fixture because it needs two brokers, which get the same requests and differ
// only in the strict setting.
TEST(WireFormStrict, StrictModeWantsEveryMemberOnceAndNoOthers) {
  TempDir dir;
  BrokerProcess strict(dir);
  BrokerConfig lenientConfig;
  lenientConfig.strict = false;
  BrokerProcess lenient(dir, lenientConfig);
  ASSERT_TRUE(strict.started() && lenient.started());
  struct Case {
    const char* label;
    // Works on the UserInfo element that the argument refers to.
    std::function<void(XNode& userInfo)> edit;
    std::string strictResult;
  };
  // Renaming iPhone to iFax leaves one member missing and adds an unknown one. A null iPhone
  // counts as present, so strict mode accepts it too.
  std::vector<Case> cases = {
      {"member missing", [](XNode& u) { findNode(u, "iPhone")->name = "iFax"; }, "SOAP_BAD_PARAMETER_TYPE"},
      {"member twice", [](XNode& u) { u.add("iPhone").addText("2"); }, "SOAP_BAD_PARAMETER_TYPE"},
      {"unknown member", [](XNode& u) { u.add("iShoeSize").addText("44"); }, "SOAP_BAD_PARAMETER_TYPE"},
      {"null member is present",
       [](XNode& u) {
         XNode& p = *findNode(u, "iPhone");
         p.kids.clear();
         p.attr("xsi:null", "1");
       },
       "NOERR"},
  };
  for (BrokerProcess* b : {&strict, &lenient}) {
    // Connection ids belong to one broker, so each gets its own client and login.
    Client k(*b);
    std::string admin = k.connect("admin", kAdminPw);
    for (const Case& cs : cases) {
      Req r("SetUserInfo");
      // The flag stays true: the last administrator may not lose it, and false would be refused
      // for that reason instead of the one under test.
      r.conn(admin).text("userName", "admin").userInfo("info", TUser{"admin", true, "", "", ""});
      cs.edit(*findNode(r.body(), "ns3:UserInfo"));
      // The lenient broker is expected to accept all four cases; the table's result applies to the
      // strict one only.
      EXPECT_EQ(k.result(r), b == &strict ? cs.strictResult : "NOERR") << cs.label;
    }
  }
}

}  // namespace
