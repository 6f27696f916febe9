// The provider's side of the job exchange through the scripted server, as
// one table over its five operations: method and URN, argument names in
// order (AcceptRequests sends only the connection identifier while naming
// the job identifier "jobID"), no text converted, the reply values under a
// NOERR and an error result. Then the record and the parameter list that a
// fault leaves alone, and an empty "result" list emptying the OUT vector.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "jex/JexClientLib.h"
#include "support/OperationTable.h"
#include "support/ScriptedServer.h"

using namespace jextest;

namespace {

constexpr const char* kUserUtf8 = "\xC3\xBCser";  // would change if it were converted

struct Objects {
  ConnectionID connection{JexString("c-1")};
  JobID jobID{JexString("j-1")};
  JobInfo info;
  JobInfo received;
  std::vector<BaseConstruct*> resultElements;
  JobParameterList results{&resultElements};
  Parameter area{JexString("area"), JexString("307200"), ParameterType::kInteger, JexString(""), JexString(""), false};
  std::vector<BaseConstruct*>* readParams = JexList::getNewOUTVector();
  JobParameterList receivedParams{readParams};
  JobID callerOwned{JexString("kept by the caller")};
  std::vector<BaseConstruct*>* list = JexList::getNewOUTVector();

  Objects() {
    info.setUser(JexString(kUserUtf8));
    info.setState(JobInfo::JOB_STATE_DONE);
    results.addElement(&area);
    received.setName(JexString("before"));
    list->push_back(&callerOwned);
  }
  ~Objects() {
    JexList::deleteOUTVector(readParams, "Parameter");
    if (!list->empty() && (*list)[0] == &callerOwned) list->clear();
    JexList::deleteOUTVector(list, "JobID");
  }
};

std::vector<std::string> listedIDs(const Objects& o) {
  std::vector<std::string> ids;
  for (BaseConstruct* entry : *o.list)
    ids.push_back(entry == &o.callerOwned ? "caller's entry"
                                          : static_cast<const char*>(static_cast<JobID*>(entry)->getID()));
  return ids;
}

// A request as the broker hands it out: the job record and its parameters.
const std::string kAcceptReply =
    "<jobInfo s:href=\"#sid1\"/>"
    "<parameterListAsString><![CDATA[<?xml version='1.0' encoding='UTF-8'?><com.zarq.jex.utils.JobParameterList>"
    "<iList><vectorOfcom.zarq.jex.utils.Parameter><com.zarq.jex.utils.Parameter><iName>width</iName>"
    "<iValue>640</iValue><iType><iType>INTEGER</iType><iPrimitiveType>INT</iPrimitiveType></iType>"
    "</com.zarq.jex.utils.Parameter><com.zarq.jex.utils.Parameter><iName>title</iName><iValue>YWJj</iValue>"
    "<iType><iType>STRING</iType><iPrimitiveType>STRING</iPrimitiveType></iType></com.zarq.jex.utils.Parameter>"
    "</vectorOfcom.zarq.jex.utils.Parameter></iList><iJobID><iID>j-9</iID></iJobID>"
    "</com.zarq.jex.utils.JobParameterList>]]></parameterListAsString>";
const std::string kAcceptRefs =
    "<ns2:JobInfo s:id=\"sid1\"><iID s:href=\"#sid2\"/><iService>Render</iService><iName>ZnJhbWU=</iName>"
    "</ns2:JobInfo><ns2:JobID s:id=\"sid2\"><iID>j-9</iID></ns2:JobID>";

std::string resultList(const std::string& entries) {
  return "<result>" + cdataList("JobID", "JobID", entries) + "</result>";
}

const std::string kTwoIDs =
    "<com.zarq.jex.utils.JobID><iID>j-7</iID></com.zarq.jex.utils.JobID>"
    "<com.zarq.jex.utils.JobID><iID>j-8</iID></com.zarq.jex.utils.JobID>";

void checkAccepted(Objects& o) {
  EXPECT_STREQ(o.received.getID().getID(), "j-9");
  EXPECT_STREQ(o.received.getService(), "Render");
  EXPECT_STREQ(o.received.getName(), "frame");
  ASSERT_EQ(o.receivedParams.size(), 2);
  EXPECT_STREQ(o.receivedParams.getParameter(JexString("width")).getValue(), "640");
  EXPECT_STREQ(o.receivedParams.getParameter(JexString("title")).getValue(), "abc");
  EXPECT_STREQ(o.receivedParams.getJobID().getID(), "j-9");
}

// A row of the table (see support/OperationTable.h).
struct Case {
  const char* method;
  std::function<const JexResult&(BrokerProxy&, Objects&)> call;
  std::vector<std::string> arguments;
  std::string members;
  std::string multiRefs;
  std::function<void(Objects&, const std::string& body)> check;
};

std::vector<Case> cases() {
  std::vector<Case> c;
  c.push_back({"AcceptRequests",
               [](BrokerProxy& p, Objects& o) -> const JexResult& {
                 return p.AcceptRequests(o.connection, o.jobID, &o.received, &o.receivedParams);
               },
               {"connectionID"},
               kAcceptReply,
               kAcceptRefs,
               [](Objects& o, const std::string& body) {
                 checkAccepted(o);
                 // The job identifier got its element name and kept its text;
                 // it was neither sent nor filled.
                 char tag[100];
                 o.jobID.getTagName(tag);
                 EXPECT_STREQ(tag, "jobID");
                 EXPECT_STREQ(o.jobID.getID(), "j-1");
                 EXPECT_EQ(body.find("j-1"), std::string::npos);
               }});
  c.push_back({"SubmitResults",
               [](BrokerProxy& p, Objects& o) -> const JexResult& {
                 return p.SubmitResults(o.connection, o.jobID, o.info, o.results);
               },
               {"connectionID", "jobID", "jobInfo", "parameterListAsString"},
               "",
               "",
               [](Objects& o, const std::string& body) {
                 EXPECT_NE(body.find("<iName>area</iName><iValue>307200</iValue>"), std::string::npos);
                 EXPECT_NE(body.find("<iID>j-1</iID>"), std::string::npos);
                 EXPECT_STREQ(o.info.getUser(), kUserUtf8);  // not converted
               }});
  c.push_back({"AcceptResults",
               [](BrokerProxy& p, Objects& o) -> const JexResult& {
                 return p.AcceptResults(o.connection, o.jobID, &o.received, &o.receivedParams);
               },
               {"connectionID", "jobID"},
               kAcceptReply,
               kAcceptRefs,
               [](Objects& o, const std::string&) { checkAccepted(o); }});
  c.push_back({"ListRequests",
               [](BrokerProxy& p, Objects& o) -> const JexResult& { return p.ListRequests(o.connection, o.list); },
               {"connectionID"},
               resultList(kTwoIDs),
               "",
               [](Objects& o, const std::string&) {
                 EXPECT_EQ(listedIDs(o), (std::vector<std::string>{"j-7", "j-8"}));
               }});
  c.push_back({"ListResults",
               [](BrokerProxy& p, Objects& o) -> const JexResult& { return p.ListResults(o.connection, o.list); },
               {"connectionID"},
               resultList(kTwoIDs),
               "",
               [](Objects& o, const std::string&) {
                 EXPECT_EQ(listedIDs(o), (std::vector<std::string>{"j-7", "j-8"}));
               }});
  return c;
}

}  // namespace

TEST(ProviderJobOperations, EachSendsItsArgumentsAndDecodesItsReply) {
  runOperationTable<Objects>(cases(),
                             {{"NOERR", &JexResult::errNone}, {"JOB_NOT_AVAILABLE", &JexResult::errJobNotAvailable}},
                             [](const Case& c, Objects& o, const std::string& body) { c.check(o, body); });
}

TEST(ProviderJobOperations, AFaultedAcceptResultsLeavesRecordAndParametersAlone) {
  ScriptedServer server;
  server.reply(httpOk(faultEnvelope("x", "<ns2:AcceptResultsResponse xmlns:ns2=\"urn:schemas-zarq-com:jexbroker\">" +
                                             kAcceptReply + "</ns2:AcceptResultsResponse>" + kAcceptRefs)));
  BrokerProxy proxy(server.url().c_str());
  Objects o;
  EXPECT_EQ(&proxy.AcceptResults(o.connection, o.jobID, &o.received, &o.receivedParams), &JexResult::errUnknown);
  EXPECT_STREQ(o.received.getName(), "before");
  EXPECT_STREQ(o.received.getID().getID(), "");
  EXPECT_EQ(o.receivedParams.size(), 0);
  EXPECT_STREQ(o.receivedParams.getJobID().getID(), "");
}

TEST(ProviderJobOperations, AnEmptyResultListEmptiesTheOutVector) {
  ScriptedServer server;
  server.reply(httpOk(replyEnvelope("ListRequests", resultList(""))));
  server.reply(httpOk(replyEnvelope("ListResults", "<result></result>")));
  BrokerProxy proxy(server.url().c_str());
  Objects o;
  EXPECT_EQ(&proxy.ListRequests(o.connection, o.list), &JexResult::errNone);
  EXPECT_TRUE(o.list->empty());
  o.list->push_back(&o.callerOwned);
  EXPECT_EQ(&proxy.ListResults(o.connection, o.list), &JexResult::errNone);  // no CDATA at all
  EXPECT_TRUE(o.list->empty());
}
