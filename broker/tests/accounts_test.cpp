// Accounts that do not outlive their deletion: what hung on an account
// (provider binding, jobs, profiles, sent messages and their replies) does
// not pass to a new account of the same name; and a database of the
// previous schema version, as the broker wrote it, is brought up to date
// once, keeping who owns what.
#include <signal.h>
#include <sqlite3.h>

#include <fstream>

#include "BrokerTest.h"

using namespace jexbroker;

namespace {

std::string userOp(Client& c, const std::string& admin, const char* op, const std::string& user) {
  return c.result(Req(op).conn(admin).text("userName", user));
}

std::string sendMessage(Client& c, const std::string& from, const std::string& to, const std::string& body) {
  TMessage m;
  m.type = "USER_INFO";
  m.body = body;
  return c.result(Req("SubmitMessage").conn(from).recipient("recipient", TParty{to, "", 0}).messageInfo("info", m));
}

std::vector<std::string> myMessages(Client& c, const std::string& conn) {
  ReplyDoc d = c.call(Req("ListMyMessages").conn(conn));
  return d.result() == "NOERR" ? Client::listIds(d, "MessagesAsString") : std::vector<std::string>{d.result()};
}

std::string updateProfile(Client& c, const std::string& conn, const char* op) {
  TProfile p;
  p.params = {param("src", "p")};
  return c.result(
      Req(op).conn(conn).text("serviceName", "render").text("profileName", b64("fast")).profile("profileAsString", p));
}

// What old alice left behind, seen by a new account named alice, by bob and
// by the administrator. bobConn receives and replies to oldMessage.
void expectNothingPassesToANewAlice(Client& c, const std::string& admin, const std::string& job, const std::string& bob,
                                    const std::string& oldMessage) {
  ASSERT_EQ(userOp(c, admin, "DeleteUser", "alice"), "NOERR");
  c.addUser(admin, "alice", "new-alice-pw");
  std::string alice = c.connect("alice", "new-alice-pw");
  EXPECT_EQ(c.result(Req("GetJobInfo").conn(alice).jobId("jobID", job)), "INSUFFICIENT_PRIVILEGES");
  EXPECT_EQ(c.result(Req("DeleteJob").conn(alice).jobId("jobID", job)), "INSUFFICIENT_PRIVILEGES");
  EXPECT_EQ(c.result(Req("ListJobs").conn(alice).jobInfo("jobInfo", TJob{})), "NO_JOBS");
  EXPECT_EQ(updateProfile(c, alice, "UpdateProfile"), "INSUFFICIENT_PRIVILEGES");
  EXPECT_EQ(c.result(Req("GetMessageInfo").conn(alice).messageId("id", oldMessage)), "NOT_YOUR_MESSAGE");
  // A reply to the old account's message does not reach the new one.
  TMessage reply;
  reply.type = "USER_INFO";
  reply.body = "for old alice";
  ASSERT_EQ(c.result(Req("SubmitReply").conn(bob).messageId("messageID", oldMessage).messageInfo("info", reply)),
            "NOERR");
  EXPECT_EQ(myMessages(c, alice), std::vector<std::string>{"NO_MESSAGES"});
  // The binding went with the account.
  TConn k;
  k.user = "alice";
  k.password = "new-alice-pw";
  k.type = 2;
  k.service = "render";
  k.provider = "p1";
  EXPECT_EQ(c.result(Req("Connect").connectionInfo("connectionInfo", k)), "INSUFFICIENT_PRIVILEGES");
  // The administrator still reads the job.
  ReplyDoc seen = c.call(Req("GetJobInfo").conn(admin).jobId("jobID", job));
  ASSERT_EQ(seen.result(), "NOERR");
  EXPECT_EQ(seen.member("jobInfo").child("iUser").text(), "alice");
  // The new account's own things are its own.
  EXPECT_EQ(sendMessage(c, bob, "alice", "for new alice"), "NOERR");
  EXPECT_EQ(myMessages(c, alice).size(), 1u);
}

class Accounts : public BrokerTest {};

TEST_F(Accounts, ANewAccountWithAnOldNameStartsWithNothing) {
  c.addUser(admin, "alice", "alice-pw");
  std::string bob = userConn("bob");
  c.addService(admin, "render");
  c.setTemplates(admin, "render", {param("src", "")}, {param("out", "")});
  c.addProvider(admin, "render", "p1", "alice");
  std::string alice = c.connect("alice", "alice-pw");
  c.connectProvider("alice", "alice-pw", "render", "p1");
  TJob j;
  j.name = "old";
  std::string job = c.submitJob(alice, "render", j, {param("src", "x")});
  ASSERT_EQ(updateProfile(c, alice, "AddProfile"), "NOERR");
  ASSERT_EQ(sendMessage(c, alice, "bob", "from old alice"), "NOERR");
  std::vector<std::string> got = myMessages(c, bob);
  ASSERT_EQ(got.size(), 1u);
  ASSERT_EQ(sendMessage(c, bob, "alice", "to old alice"), "NOERR");
  expectNothingPassesToANewAlice(c, admin, job, bob, got[0]);
}

TEST(AccountsMigration, AVersion2DatabaseIsMigratedOnceAndKeepsItsOwners) {
  TempDir dir;
  BrokerConfig config;
  config.db = dir.file("store.db");
  std::ofstream(config.db, std::ios::binary) << readFile(JEXBROKER_FIXTURES_DIR "/schema2.db");
  const std::string migrated = "database migrated to schema version 3";
  for (int run = 0; run < 2; ++run) {
    BrokerProcess b(dir, config);
    ASSERT_TRUE(b.started());
    Client c(b);
    std::string admin = c.connect("admin", kAdminPassword);
    std::string alice = c.connect("alice", "alice-pw");
    EXPECT_EQ(c.result(Req("GetJobInfo").conn(alice).jobId("jobID", "J1")), "NOERR") << "run " << run;
    EXPECT_EQ(c.result(Req("ListJobs").conn(alice).jobInfo("jobInfo", TJob{})), "NOERR") << "run " << run;
    EXPECT_EQ(updateProfile(c, alice, "UpdateProfile"), "NOERR") << "run " << run;
    c.connectProvider("alice", "alice-pw", "render", "p1");
    std::string bob = c.connect("bob", "bob-pw");
    std::vector<std::string> got = myMessages(c, bob);
    ASSERT_EQ(got.size(), 1u) << "run " << run;
    ASSERT_EQ(c.result(Req("GetMessageInfo").conn(alice).messageId("id", got[0])), "NOERR") << "alice sent it";
    std::string log = b.logText();
    std::size_t first = log.find(migrated);
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(log.find(migrated, first + 1), std::string::npos) << "migrated again on run " << run;
    if (run == 1) expectNothingPassesToANewAlice(c, admin, "J1", bob, got[0]);
    ASSERT_EQ(b.stop(SIGTERM), 0);
  }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(config.db.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* s = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT value FROM meta WHERE key = 'schema_version'", -1, &s, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), "3");
  sqlite3_finalize(s);
  sqlite3_close(db);
}

}  // namespace
