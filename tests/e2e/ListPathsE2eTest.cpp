// The lists jexbroker sends are read in one pass, not through the parser:
// the trace event of each list call counts the path its list took, and the
// entries read are those the broker holds.
#include <functional>
#include <memory>

#include "support/E2eFixture.h"

using namespace jextest;

namespace {

class E2eListPaths : public E2eUsersTest {
 protected:
  void SetUp() override {
    E2eUsersTest::SetUp();
    addRenderService();
    Params p;
    p.add("src", "some text").add("count", "3", ParameterType::kInteger);
    JobInfo named;
    named.setName(JexString("<first> & \x8a"));  // markup and a local (non-ASCII) byte
    first = submitJob(carol, "render", named, p);
    submitJob(dave, "render", p);
    std::unique_ptr<Recipient> to(Recipient::createUserRecipient(JexString("dave")));
    MessageInfo m;
    m.setType(MessageType(JexString("USER_INFO")));
    m.setBody(JexString("hello"));
    EXPECT_EQ(wire(proxy.SubmitMessage(carol, *to, m)), "NOERR");
    proxy.setTraceHook([this](const JexTraceEvent& e) {
      streamed = e.listsStreamed;
      parsed = e.listsParsed;
    });
  }

  JobID first;
  int streamed = -1;
  int parsed = -1;
};

TEST_F(E2eListPaths, TheBrokersListsTakeTheOnePass) {
  JexString render("render");
  JobInfo all;
  MessageInfo anyMessage;
  struct Case {
    const char* what;
    const char* className;  // as the entries are freed
    std::function<const JexResult&(Out&)> call;
    std::size_t entries;
  } cases[] = {
      {"ListUsers", "JexString", [&](Out& o) -> const JexResult& { return proxy.ListUsers(admin, o.get()); }, 4},
      {"ListUsersInfo", "UserInfo", [&](Out& o) -> const JexResult& { return proxy.ListUsersInfo(admin, o.get()); }, 4},
      {"ListJobs", "JobID", [&](Out& o) -> const JexResult& { return proxy.ListJobs(admin, all, o.get()); }, 2},
      {"ListJobsInfo", "JobInfo",
       [&](Out& o) -> const JexResult& { return proxy.ListJobsInfo(admin, all, o.get()); }, 2},
      {"ListMyMessages", "MessageID", [&](Out& o) -> const JexResult& { return proxy.ListMyMessages(dave, o.get()); },
       1},
      {"ListServices", "JexString", [&](Out& o) -> const JexResult& { return proxy.ListServices(admin, o.get()); }, 1},
      {"ListProviders", "JexString",
       [&](Out& o) -> const JexResult& { return proxy.ListProviders(admin, render, o.get()); }, 1},
  };
  for (const Case& k : cases) {
    Out out(k.className);
    streamed = parsed = -1;
    EXPECT_EQ(wire(k.call(out)), "NOERR") << k.what;
    EXPECT_EQ(out.size(), k.entries) << k.what;
    EXPECT_EQ(streamed, 1) << k.what;
    EXPECT_EQ(parsed, 0) << k.what;
  }

  // The entries are those written: the first job's name came back as sent.
  Out infos("JobInfo");
  ASSERT_EQ(wire(proxy.ListJobsInfo(admin, all, infos.get())), "NOERR");
  ASSERT_EQ(infos.size(), 2u);
  EXPECT_EQ(str(infos.entry<JobInfo>(0).getName()), "<first> & \x8a");
  EXPECT_TRUE(infos.entry<JobInfo>(0).getID() == first);
  EXPECT_STREQ(infos.entry<JobInfo>(0).getService(), "render");
  EXPECT_STREQ(infos.entry<JobInfo>(1).getUser(), "dave");
}

}  // namespace
