// Messages to users, to a service's providers and to the broker.
#include "BrokerTest.h"

using namespace jexbroker;

namespace {

class Messages : public BrokerTest {
 protected:
  void SetUp() override {
    BrokerTest::SetUp();
    alice = userConn("alice");
    bob = userConn("bob");
    c.addService(admin, "render");
    c.addProvider(admin, "render", "p1", "bob");
    c.addProvider(admin, "render", "p2", "bob");
    p1 = c.connectProvider("bob", "bob-pw", "render", "p1");
    p2 = c.connectProvider("bob", "bob-pw", "render", "p2");
  }
  std::string send(const std::string& from, TParty to, const std::string& type, const std::string& body) {
    TMessage m;
    m.type = type;
    m.body = body;
    return c.result(Req("SubmitMessage").conn(from).recipient("recipient", to).messageInfo("info", m));
  }
  std::vector<std::string> mine(const std::string& conn) {
    ReplyDoc d = c.call(Req("ListMyMessages").conn(conn));
    return d.result() == "NOERR" ? Client::listIds(d, "MessagesAsString") : std::vector<std::string>{d.result()};
  }
  std::string alice, bob, p1, p2;
};

TEST_F(Messages, UserToUserAndReply) {
  const std::string body = "hello \xE9\x01 <b>";
  ASSERT_EQ(send(alice, TParty{"bob", "", 0}, "USER_INFO", body), "NOERR");
  auto ids = mine(bob);
  ASSERT_EQ(ids.size(), 1u);
  EXPECT_EQ(mine(alice), std::vector<std::string>{"NO_MESSAGES"});
  std::string charlie = userConn("charlie");
  EXPECT_EQ(c.result(Req("GetMessageInfo").conn(charlie).messageId("id", ids[0])), "NOT_YOUR_MESSAGE");
  EXPECT_EQ(c.result(Req("AcceptMessage").conn(alice).messageId("id", ids[0])), "NOT_YOUR_MESSAGE");

  ReplyDoc got = c.call(Req("AcceptMessage").conn(bob).messageId("id", ids[0]));
  ASSERT_EQ(got.result(), "NOERR");
  Node m = got.member("info");
  EXPECT_EQ(m.child("iBody").text(), b64(body));
  EXPECT_EQ(m.child("iFrom/iRecipientName").text(), "alice");
  EXPECT_EQ(m.child("iFrom/iType").text(), "0");
  EXPECT_EQ(m.child("iTo/iRecipientName").text(), "bob");
  EXPECT_EQ(m.child("iType/iType").text(), "USER_INFO");
  EXPECT_EQ(mine(bob), std::vector<std::string>{"NO_MESSAGES"});
  EXPECT_EQ(c.result(Req("AcceptMessage").conn(bob).messageId("id", ids[0])), "NOERR");  // again

  TMessage reply;
  reply.type = "RESULT_CODE";
  reply.body = "ok";
  ASSERT_EQ(c.result(Req("SubmitReply").conn(bob).messageId("messageID", ids[0]).messageInfo("info", reply)), "NOERR");
  EXPECT_EQ(mine(alice).size(), 1u);
  EXPECT_EQ(c.result(Req("SubmitReply").conn(charlie).messageId("messageID", ids[0]).messageInfo("info", reply)),
            "NOT_YOUR_MESSAGE");

  // The sender may delete only before acceptance; the recipient always.
  EXPECT_EQ(c.result(Req("DeleteMessage").conn(alice).messageId("id", ids[0])), "NOT_YOUR_MESSAGE");
  EXPECT_EQ(c.result(Req("DeleteMessage").conn(bob).messageId("id", ids[0])), "NOERR");
  EXPECT_EQ(c.result(Req("GetMessageInfo").conn(bob).messageId("id", ids[0])), "BAD_MESSAGE_ID");
}

TEST_F(Messages, ToAllProvidersOfAServiceTheFirstTakesIt) {
  ASSERT_EQ(send(alice, TParty{"", "render", 1}, "DISPLAY_URL", "http://x/"), "NOERR");
  auto ids = mine(p1);
  ASSERT_EQ(ids.size(), 1u);
  EXPECT_EQ(mine(p2), ids);
  EXPECT_EQ(c.result(Req("AcceptMessage").conn(p2).messageId("id", ids[0])), "NOERR");
  EXPECT_EQ(c.result(Req("AcceptMessage").conn(p1).messageId("id", ids[0])), "NOT_YOUR_MESSAGE");
  EXPECT_EQ(mine(p1), std::vector<std::string>{"NO_MESSAGES"});
  // To one provider by name.
  ASSERT_EQ(send(alice, TParty{"p1", "render", 1}, "DISPLAY_URL", "u"), "NOERR");
  EXPECT_EQ(mine(p1).size(), 1u);
  EXPECT_EQ(mine(p2), std::vector<std::string>{"NO_MESSAGES"});
}

TEST_F(Messages, RecipientAndMessageChecks) {
  struct Case {
    TParty to;
    std::string type;
    std::string result;
  } cases[] = {
      {{"nobody", "", 0}, "USER_INFO", "BAD_RECIPIENT"},
      {{"", "paint", 1}, "USER_INFO", "BAD_RECIPIENT"},
      {{"p9", "render", 1}, "USER_INFO", "BAD_RECIPIENT"},
      {{"", "", 7}, "USER_INFO", "BAD_RECIPIENT"},
      {{"bob", "", 0}, "user_info", "BAD_MESSAGE_INFO"},
      {{"bob", "", 0}, "", "BAD_MESSAGE_INFO"},
      {{"bob", "", 0}, std::string(65, 'A'), "BAD_MESSAGE_INFO"},
      {{"", "", 2}, "PAUSE_JOB", "BAD_MESSAGE_INFO"},  // no job named
      {{"", "", 2}, "HELLO_BROKER", "NOERR"},          // just stored
  };
  for (const Case& k : cases) EXPECT_EQ(send(alice, k.to, k.type, ""), k.result) << k.type;
}

TEST_F(Messages, ControlMessagesToTheBrokerActForTheSender) {
  std::string job = c.submitJob(alice, "render", TJob{});
  EXPECT_EQ(send(bob, TParty{"", "", 2}, "PAUSE_JOB", "<jobid>" + job + "</jobid>"), "INSUFFICIENT_PRIVILEGES");
  EXPECT_EQ(send(alice, TParty{"", "", 2}, "PAUSE_JOB", "<jobid>" + job + "</jobid>"), "NOERR");
  EXPECT_EQ(stateOf(job), "5");
  EXPECT_EQ(send(alice, TParty{"", "", 2}, "PAUSE_JOB", job), "CANT PAUSE");
  EXPECT_EQ(send(alice, TParty{"", "", 2}, "RESUME_JOB", job), "NOERR");  // a bare id
  EXPECT_EQ(send(alice, TParty{"", "", 2}, "CANCEL_JOB", "<jobid>" + job + "</jobid>"), "NOERR");
  EXPECT_EQ(stateOf(job), "6");
  EXPECT_EQ(send(alice, TParty{"", "", 2}, "CANCEL_JOB", "<jobid>J999</jobid>"), "BAD_JOB_ID");
}

TEST_F(Messages, ListMessagesFilters) {
  ASSERT_EQ(send(alice, TParty{"bob", "", 0}, "USER_INFO", "a"), "NOERR");
  ASSERT_EQ(send(alice, TParty{"bob", "", 0}, "DISPLAY_URL", "b"), "NOERR");
  ASSERT_EQ(send(bob, TParty{"alice", "", 0}, "USER_INFO", "c"), "NOERR");
  ASSERT_EQ(send(p1, TParty{"alice", "", 0}, "USER_INFO", "d"), "NOERR");
  auto list = [&](const std::string& conn, TMessage f) {
    ReplyDoc d = c.call(Req("ListMessages").conn(conn).messageInfo("info", f));
    return d.result() == "NOERR" ? Client::listIds(d, "MessagesAsString").size() : 0u;
  };
  TMessage any;
  TMessage byType;
  byType.type = "USER_INFO";
  TMessage fromProviders;
  fromProviders.from.kind = 1;
  TMessage toBob;
  toBob.to.name = "bob";
  EXPECT_EQ(list(alice, any), 4u);  // sent two, received two
  EXPECT_EQ(list(alice, byType), 3u);
  EXPECT_EQ(list(alice, fromProviders), 1u);
  EXPECT_EQ(list(alice, toBob), 2u);
  EXPECT_EQ(list(p2, any), 2u);  // bob's, received on any connection of his
  EXPECT_EQ(list(admin, any), 4u);
}

}  // namespace
