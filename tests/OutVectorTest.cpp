// JexOutVector: the owner of a list operation's OUT vector frees its entries
// as the classes they are, records carrying entries of their own included
// (the sanitizer build's leak check fails these tests if an entry were freed
// as the wrong class), reads them as the typed entries, and moves.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "jex/JexClientLib.h"
#include "support/ScriptedServer.h"
#include "support/Texts.h"
#include "support/XmlFixture.h"

using namespace jextest;

namespace {

const std::string kParameters =
    "<iList><vectorOfcom.zarq.jex.utils.Parameter><com.zarq.jex.utils.Parameter><iName>width</iName>"
    "<iValue>640</iValue><iType><iType>INT</iType><iPrimitiveType>INT</iPrimitiveType></iType>"
    "</com.zarq.jex.utils.Parameter></vectorOfcom.zarq.jex.utils.Parameter></iList>";

class OutVector : public ::testing::Test {
 protected:
  // Runs one list operation against a scripted reply carrying members.
  template <class Operation>
  const JexResult& call(const char* method, const std::string& members, Operation operation) {
    server.replyBody(replyEnvelope(method, members));
    BrokerProxy proxy(server.url().c_str());
    return operation(proxy);
  }

  ScriptedServer server;
  ConnectionID connection{JexString("c-1")};
};

}  // namespace

static_assert(!std::is_copy_constructible_v<JexOutVector<JobInfo>>, "an owner is not copied");
static_assert(!std::is_copy_assignable_v<JexOutVector<JobInfo>>, "an owner is not copied");
static_assert(std::is_nothrow_move_constructible_v<JexOutVector<JobInfo>>, "an owner moves");
static_assert(std::is_nothrow_move_assignable_v<JexOutVector<JobInfo>>, "an owner moves");

TEST_F(OutVector, ReadsTheEntriesOfAListOperationAsTheirClass) {
  JexOutVector<JobInfo> jobs;
  JobInfo filter;
  const JexResult& result =
      call("ListJobsInfo",
           "<JobInfosAsString>" +
               cdataList("JobInfo", "JobInfo",
                         "<com.zarq.jex.utils.JobInfo><iID><iID>j-7</iID></iID><iName>YWJj"
                         "</iName></com.zarq.jex.utils.JobInfo><com.zarq.jex.utils.JobInfo>"
                         "<iID><iID>j-8</iID></iID></com.zarq.jex.utils.JobInfo>") +
               "</JobInfosAsString>",
           [&](BrokerProxy& p) -> const JexResult& { return p.ListJobsInfo(connection, filter, jobs.get()); });
  ASSERT_TRUE(result == JexResult::errNone);
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_FALSE(jobs.empty());
  std::vector<std::string> ids;
  for (const JobInfo& job : jobs) ids.push_back(text(job.getID().getID()));
  EXPECT_EQ(ids, (std::vector<std::string>{"j-7", "j-8"}));
  EXPECT_EQ(text(jobs[0].getName()), "abc");
  const JexOutVector<JobInfo>& constJobs = jobs;
  EXPECT_EQ(text(constJobs.begin()->getID().getID()), "j-7");
  EXPECT_EQ(constJobs.end() - constJobs.begin(), 2);
  EXPECT_EQ(text((jobs.begin() + 1)->getID().getID()), "j-8");

  // Texts too: a name list fills JexString entries.
  JexOutVector<JexString> users;
  ASSERT_TRUE(call("ListUsers",
                   "<UsersAsString>" + cdataList("Name", "string", "<string>ann</string><string>bob</string>") +
                       "</UsersAsString>",
                   [&](BrokerProxy& p) -> const JexResult& { return p.ListUsers(connection, users.get()); }) ==
              JexResult::errNone);
  ASSERT_EQ(users.size(), 2u);
  EXPECT_EQ(text(users[1]), "bob");
}

// ServiceInfo and Profile entries carry entries of their own (parameter
// types, parameters) that only their own class frees; freed as plain
// records, or under a wrong class name, they would leak.
TEST_F(OutVector, FreesRecordsWithTheEntriesTheyCarry) {
  JexOutVector<ServiceInfo> services;
  ASSERT_TRUE(call("ListServicesInfo",
                   "<servicesAsString>" +
                       cdataList("ServiceInfo", "ServiceInfo",
                                 "<com.zarq.jex.utils.ServiceInfo><iName>render</iName><iRequiredParameterTypes>"
                                 "<vectorOfcom.zarq.jex.utils.ParameterType><com.zarq.jex.utils.ParameterType>"
                                 "<iType>INT</iType></com.zarq.jex.utils.ParameterType><com.zarq.jex.utils."
                                 "ParameterType><iType>URL</iType></com.zarq.jex.utils.ParameterType>"
                                 "</vectorOfcom.zarq.jex.utils.ParameterType></iRequiredParameterTypes>"
                                 "</com.zarq.jex.utils.ServiceInfo>") +
                       "</servicesAsString>",
                   [&](BrokerProxy& p) -> const JexResult& {
                     return p.ListServicesInfo(connection, services.get());
                   }) == JexResult::errNone);
  ASSERT_EQ(services.size(), 1u);
  EXPECT_EQ(services[0].getRequiredParameterTypes().size(), 2);

  JexOutVector<Profile> profiles;
  JexString service("render");
  ASSERT_TRUE(call("ListProfilesInfo",
                   "<profilesAsString>" +
                       cdataList("Profile", "Profile",
                                 "<com.zarq.jex.utils.Profile><iName>YWJj</iName><iParams>" + kParameters +
                                     "</iParams></com.zarq.jex.utils.Profile>") +
                       "</profilesAsString>",
                   [&](BrokerProxy& p) -> const JexResult& {
                     return p.ListProfilesInfo(connection, service, profiles.get());
                   }) == JexResult::errNone);
  ASSERT_EQ(profiles.size(), 1u);
  EXPECT_EQ(text(profiles[0].getName()), "abc");
  EXPECT_EQ(text(profiles[0].getParameters().elementAt(0).getName()), "width");

  // A batch list read into the owner: each JobStuff owns its vector and its
  // parameters belong to whoever frees the entry.
  JexOutVector<JobStuff> batch;
  JobStuffList list(batch.get());
  DOM_Document doc = parseReply(std::string("<r ") + kReplyNamespaces + "><jobs>" +
                                cdataList("JobStuff", "JobStuff",
                                          "<com.zarq.jex.utils.JobStuff><iInfo><iName>ZnJhbWU=</iName></iInfo>"
                                          "<iParams>" +
                                              kParameters +
                                              "</iParams><iServiceName>Render"
                                              "</iServiceName></com.zarq.jex.utils.JobStuff>") +
                                "</jobs></r>");
  list.decode(doc.getDocumentElement().getFirstElementByTagName(DOMString("jobs")));
  ASSERT_EQ(batch.size(), 1u);
  EXPECT_EQ(text(batch[0].getInfo().getName()), "frame");
  EXPECT_EQ(batch[0].getParams().size(), 1);

  // A record working on the owner's vector: the parameters a reply adds.
  JexOutVector<Parameter> parameters;
  {
    JobParameterList results(parameters.get());
    DOM_Document reply = parseReply(std::string("<r ") + kReplyNamespaces +
                                    "><params><![CDATA[<?xml version='1.0' "
                                    "encoding='UTF-8'?><com.zarq.jex.utils.JobParameterList>" +
                                    kParameters + "</com.zarq.jex.utils.JobParameterList>]]></params></r>");
    results.decode(reply.getDocumentElement().getFirstElementByTagName(DOMString("params")));
  }
  ASSERT_EQ(parameters.size(), 1u);
  EXPECT_EQ(text(parameters[0].getValue()), "640");
}

TEST_F(OutVector, GetMoveAndClearFreeWhatWasHeld) {
  auto filled = [](std::size_t n) {
    JexOutVector<JobInfo> v;
    std::vector<BaseConstruct*>* out = v.get();
    for (std::size_t i = 0; i < n; ++i) out->push_back(new JobInfo());
    return v;
  };

  // get() hands out an empty vector: the entries of the last call are freed
  // first, since an operation replaces the vector's contents.
  JexOutVector<JobInfo> jobs = filled(2);
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_TRUE(jobs.get()->empty());
  EXPECT_TRUE(jobs.empty());

  // Moving leaves the source empty; assigning frees the target's entries.
  JexOutVector<JobInfo> source = filled(3);
  JexOutVector<JobInfo> target(std::move(source));
  EXPECT_EQ(target.size(), 3u);
  EXPECT_TRUE(source.empty());  // NOLINT(bugprone-use-after-move): the moved-from state is part of the contract
  target = filled(1);
  EXPECT_EQ(target.size(), 1u);

  // Empty entries are skipped; clear() empties the owner.
  target.get()->push_back(nullptr);
  target.clear();
  EXPECT_TRUE(target.empty());
}
