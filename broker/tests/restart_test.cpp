// A database file keeps everything across a stop by SIGTERM and a kill by
// SIGKILL, and earlier connection ids still work within the idle time.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdio>

#include "BrokerTest.h"

using namespace jexbroker;

namespace {

// The ids that populate() collects in the first run and that snapshot() and the later checks
// present again to the second one. They are plain strings, so they outlive the broker that issued
// them.
struct World {
  std::string admin, alice, provider;
  std::vector<std::string> jobs, messages;
};

// Users, services, providers, a profile, jobs in every state and messages.
World populate(Client& c) {
  World w;
  w.admin = c.connect("admin", kAdminPassword);
  c.addUser(w.admin, "alice", "alice-pw");
  c.addUser(w.admin, "bob", "bob-pw");
  c.call(Req("SetUserInfo")
             .conn(w.admin)
             .text("userName", "alice")
             .userInfo("info", TUser{"alice", false, "Alice Mu\xC3\xB1oz", "a@x", "1"}));
  TService render;
  render.version = "3";
  render.types = {{"INT", "INT"}};
  c.addService(w.admin, "render", render);
  TService paint;
  // paint gets no parameter lists of its own; setTemplates() below fills in those of render alone.
  // Asking for paint's list in snapshot() therefore also covers what depends on the stored
  // superclass.
  paint.superclass = "render";
  c.addService(w.admin, "paint", paint);
  c.setTemplates(w.admin, "render", {param("src", ""), param("n", "", "INT", "INT")}, {param("out", "")});
  c.addProvider(w.admin, "render", "p1", "bob");
  c.addProvider(w.admin, "render", "p2", "bob");
  w.alice = c.connect("alice", "alice-pw");
  // bob can connect as provider p1 because addProvider() has bound that provider to his account
  // above. The jobs below are accepted and answered over this connection.
  w.provider = c.connectProvider("bob", "bob-pw", "render", "p1");
  TProfile prof;
  // A lone E9 byte is not valid UTF-8. Such bytes are put into profile, job and message texts so
  // that the comparison notices if storing and loading alters them.
  prof.params = {param("src", "s\xE9")};
  c.call(Req("AddProfile")
             .conn(w.alice)
             .text("serviceName", "render")
             .text("profileName", b64("fast"))
             .profile("profileAsString", prof));

  // Gives each job its own src value, such as "queued" followed by the E9 byte, so that parameters
  // attached to the wrong job after a restart would change the snapshot.
  auto submit = [&](const std::string& name) {
    TJob j;
    j.name = name;
    return c.submitJob(w.alice, "render", j, {param("src", name + "\xE9")});
  };
  auto jobOp = [&](const char* op, const std::string& conn, const std::string& id) {
    EXPECT_EQ(c.result(Req(op).conn(conn).jobId("jobID", id)), "NOERR") << op;
  };
  // The severity is the one thing that varies between calls: 0 for the job that is to end well, -5
  // for the one that is to end in error. The job must have been accepted with take() first.
  auto results = [&](const std::string& id, int severity) {
    TJob r;
    r.errSeverity = severity;
    r.statusName = "end";
    EXPECT_EQ(c.result(Req("SubmitResults")
                           .conn(w.provider)
                           .jobId("jobID", id)
                           .jobInfo("jobInfo", r)
                           .jobParams("parameterListAsString", {param("out", "o\xE9")})),
              "NOERR");
  };
  auto take = [&](const std::string& id) {
    EXPECT_EQ(c.result(Req("AcceptRequests").conn(w.provider).jobId("jobID", id)), "NOERR");
  };
  w.jobs.push_back(Client::idOf(c.call(Req("AllocateJob")
                                           .conn(w.alice)
                                           .text("serviceName", "render")
                                           .jobInfo("info", TJob{})
                                           .integer("updateCount", 0)),
                                "jobID"));  // LIMBO
  // The declarators are evaluated from left to right, so the ids are handed out in this order.
  // With the allocated job above, these seven submissions make eight jobs, a total the last check
  // of the restart test depends on.
  std::string queued = submit("queued"), processing = submit("processing"), done = submit("done"),
              error = submit("error"), paused = submit("paused"), cancelled = submit("cancelled"),
              history = submit("history");
  take(processing);
  take(done);
  results(done, 0);
  take(error);
  results(error, -5);
  take(paused);
  // The job is paused after the provider has accepted it, which gives the provider a notice. That
  // notice is the third message counted at the end of this function.
  jobOp("PauseJob", w.alice, paused);
  jobOp("CancelJob", w.alice, cancelled);
  take(history);
  results(history, 0);
  jobOp("AcceptResults", w.alice, history);
  // The order only has to be the same for both snapshots, which it is because they walk the same
  // vector.
  w.jobs.insert(w.jobs.end(), {queued, processing, done, error, paused, cancelled, history});

  TMessage m;
  m.type = "USER_INFO";
  m.body = "hi \xE9";
  // The last field of TParty selects the kind of recipient: 0 goes with a user name here, 1 with a
  // service name in the next call.
  c.call(Req("SubmitMessage").conn(w.alice).recipient("recipient", TParty{"bob", "", 0}).messageInfo("info", m));
  c.call(Req("SubmitMessage").conn(w.alice).recipient("recipient", TParty{"", "render", 1}).messageInfo("info", m));
  ReplyDoc all = c.call(Req("ListMessages").conn(w.admin).messageInfo("info", TMessage{}));
  w.messages = Client::listIds(all, "MessagesAsString");
  EXPECT_EQ(w.messages.size(), 3u);  // two sent and the provider's pause notice
  return w;
}

// Every reply that describes the stored state, concatenated.
std::string snapshot(Client& c, const World& w) {
  // The requests are built in a fixed order, and the two runs use the same World, so the
  // concatenated bodies can be compared as one string. A request added here must give a reply that
  // does not vary with time or port.
  std::vector<Req> reqs;
  reqs.push_back(std::move(Req("ListUsersInfo").conn(w.admin)));
  reqs.push_back(std::move(Req("ListServicesInfo").conn(w.admin)));
  reqs.push_back(std::move(Req("ListJobsInfo").conn(w.admin).jobInfo("jobInfo", TJob{})));
  reqs.push_back(std::move(Req("ListProfilesInfo").conn(w.admin).text("serviceName", "render")));
  reqs.push_back(std::move(Req("ListProviders").conn(w.admin).text("serviceName", "render")));
  reqs.push_back(std::move(Req("GetOfflineServiceInputParameterList").conn(w.admin).text("serviceName", "paint")));
  reqs.push_back(std::move(Req("GetServiceOutputParameterList").conn(w.admin).text("serviceName", "render")));
  reqs.push_back(std::move(Req("ListMessages").conn(w.admin).messageInfo("info", TMessage{})));
  for (const auto& id : w.jobs) {
    reqs.push_back(std::move(Req("GetJobParams").conn(w.admin).jobId("jobID", id)));
  }
  for (const auto& id : w.messages) reqs.push_back(std::move(Req("GetMessageInfo").conn(w.admin).messageId("id", id)));
  std::string out;
  for (const Req& r : reqs) {
    // post() is used instead of call() because the body itself is wanted. The check of the result
    // matters: without it, two runs that both answered with the same error would compare as equal.
    HttpReply h = c.post(r);
    EXPECT_EQ(ReplyDoc(h.body).result(), "NOERR") << r.method();
    out += h.body;
  }
  return out;
}

class Restart : public testing::TestWithParam<int> {};

// Runs once for each signal. The directory is declared before both processes and outlives them, so
// the second broker opens the file the first one left behind.
TEST_P(Restart, EverythingIsThereAfterward) {
  const int sig = GetParam();
  TempDir dir;
  BrokerConfig config;
  config.db = dir.file("store.db");
  World w;
  std::string before;
  {
    BrokerProcess first(dir, config);
    ASSERT_TRUE(first.started());
    Client c(first);
    w = populate(c);
    // Taken before the signal is sent, since the state has to be read from the first broker while
    // it still answers.
    before = snapshot(c, w);
    int code = first.stop(sig);
    // A death by signal is reported as 128 plus the signal number, so SIGKILL, number 9, gives
    // 137.
    EXPECT_EQ(code, sig == SIGTERM ? 0 : 128 + SIGKILL);
  }
  // A process ended by SIGKILL gets no chance to write a last log line or to checkpoint, so these
  // checks hold for SIGTERM alone. They come before the second start, which uses the same log and
  // database.
  if (sig == SIGTERM) {
    EXPECT_NE(readFile(dir.file("broker.log")).find(" stopped\n"), std::string::npos);
    struct stat st {};
    // A missing -wal file is fine too: SQLite normally deletes it when the last connection closes.
    if (stat(dir.file("store.db-wal").c_str(), &st) == 0) {
      EXPECT_EQ(st.st_size, 0) << "the WAL is checkpointed and truncated at a clean stop";
    }
  }
  BrokerProcess second(dir, config);
  ASSERT_TRUE(second.started());
  // A new Client is needed because the broker is started with port 0 and may listen on another
  // port this time.
  Client c(second);
  // No new Connect is sent; the ids issued by the first broker are used as they are.
  EXPECT_EQ(c.result(Req("Heartbeat").conn(w.alice)), "NOERR");
  EXPECT_EQ(c.result(Req("Heartbeat").conn(w.provider)), "NOERR");
  EXPECT_EQ(snapshot(c, w), before);
  // The unchanged config passes the administrator password again although the file already holds
  // an administrator, and the broker is expected to say so in its log.
  EXPECT_NE(second.logText().find("administrator password settings are ignored"), std::string::npos);
  // Ids keep counting where they stopped.
  std::string next = c.submitJob(w.alice, "render", TJob{}, {param("src", "x")});
  // populate() used J1 to J8, one allocated and seven submitted jobs. This submission has to
  // follow the comparison above, because a ninth job would change the snapshot.
  EXPECT_EQ(next, "J9");
}

// The generator makes the test names end in the signal's name instead of an index.
INSTANTIATE_TEST_SUITE_P(Signals, Restart, testing::Values(SIGTERM, SIGKILL), [](const testing::TestParamInfo<int>& i) {
  return i.param == SIGTERM ? std::string("SIGTERM") : std::string("SIGKILL");
});

TEST(StartUp, BadOptionsAndOtherSchemasExitWithTwo) {
  TempDir dir;
  EXPECT_EQ(runBrokerToExit(dir, {"--bogus"}), 2);
  // 70000 lies above 65535, the highest TCP port.
  EXPECT_EQ(runBrokerToExit(dir, {"--port", "70000"}), 2);
  EXPECT_EQ(runBrokerToExit(dir, {"--pwhash", "fast"}), 2);
  EXPECT_EQ(runBrokerToExit(dir, {"--help"}), 0);
  // A file of another schema version is refused.
  std::string other = dir.file("other.db");
  {
    BrokerConfig config;
    config.db = other;
    BrokerProcess b(dir, config);
    ASSERT_TRUE(b.started());
    b.stop(SIGTERM);
  }
  // The broker has created a valid file and has exited, so changing this one row leaves the
  // version as the sole reason to refuse it.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(other.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, "UPDATE meta SET value='99' WHERE key='schema_version'", nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  EXPECT_EQ(runBrokerToExit(dir, {"--port", "0", "--db", other}), 2);
}

TEST(StartUp, ThePasswordFileWinsOverTheEnvironment) {
  TempDir dir;
  {
    std::FILE* f = std::fopen(dir.file("pw.txt").c_str(), "w");
    ASSERT_NE(f, nullptr);
    // Only the first line, without its line feed, is the password: the login below succeeds with
    // exactly "From-File-Pw".
    std::fputs("From-File-Pw\nsecond line\n", f);
    std::fclose(f);
  }
  BrokerConfig config;
  config.adminPassword = "From-Env-Pw";
  config.extraArgs = {"--admin-password-file", dir.file("pw.txt")};
  BrokerProcess b(dir, config);
  ASSERT_TRUE(b.started());
  Client c(b);
  TConn k;
  k.user = "admin";
  k.password = "From-Env-Pw";
  // Sent as a plain request because connect() would report the refusal as a test failure.
  EXPECT_EQ(c.result(Req("Connect").connectionInfo("connectionInfo", k)), "BAD_USER_OR_PASSWORD");
  EXPECT_FALSE(c.connect("admin", "From-File-Pw").empty());
}

TEST(StartUp, ConnectRenewsAHashMadeWithOtherLimits) {
  TempDir dir;
  BrokerConfig config;
  config.db = dir.file("store.db");
  // Reads the hash straight from the file, and is called only while no broker is running. The text
  // is copied before the statement is finalized, since SQLite's pointer is not valid after that.
  // If the open or the query fails, the result is empty.
  auto storedHash = [&] {
    sqlite3* db = nullptr;
    std::string out;
    if (sqlite3_open_v2(config.db.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_stmt* s = nullptr;
      sqlite3_prepare_v2(db, "SELECT pw_hash FROM users WHERE name='admin'", -1, &s, nullptr);
      if (s && sqlite3_step(s) == SQLITE_ROW) out = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
      sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return out;
  };
  {
    BrokerProcess b(dir, config);  // hashes with the minimum limits
    ASSERT_TRUE(b.started());
    ASSERT_EQ(b.stop(SIGTERM), 0);
  }
  std::string before = storedHash();
  // extraArgs come after the launcher's own "--pwhash min", so the option is given twice and the
  // test relies on the later one taking effect.
  config.extraArgs = {"--pwhash", "interactive"};
  BrokerProcess b(dir, config);
  ASSERT_TRUE(b.started());
  Client c(b);
  // The renewal needs the plain password, which the broker sees only at a login. This successful
  // connect is therefore what must cause the new hash.
  EXPECT_FALSE(c.connect("admin", kAdminPassword).empty());
  ASSERT_EQ(b.stop(SIGTERM), 0);
  std::string after = storedHash();
  EXPECT_NE(after, before);
  EXPECT_EQ(after.rfind("$argon2id$", 0), 0u) << after;
}

TEST(StartUp, AFailingDatabaseCallAnswersDatabaseError) {
  TempDir dir;
  BrokerConfig config;
  config.db = dir.file("store.db");
  BrokerProcess b(dir, config);
  ASSERT_TRUE(b.started());
  Client c(b);
  // The login is done before the lock is taken, so that AddUser is the call that meets it.
  std::string admin = c.connect("admin", kAdminPassword);
  // Another process holds the write lock past the broker's busy time-out.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(config.db.c_str(), &db), SQLITE_OK);
  // BEGIN IMMEDIATE takes the write lock at once, without any change being made, and holds it
  // until the ROLLBACK below.
  ASSERT_EQ(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  ReplyDoc d = c.call(Req("AddUser").conn(admin).text("userName", "zed").password("password", "z"));
  EXPECT_EQ(d.result(), "DATABASE_ERROR");
  EXPECT_TRUE(d.member("info").isNull());
  sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  // Shows two things once the lock is gone: the failed call left no user behind, and the broker
  // still serves the same connection.
  EXPECT_EQ(c.result(Req("GetUserInfo").conn(admin).text("userName", "zed")), "UNKNOWN_USER");
  EXPECT_NE(b.logText().find("database error: database is locked"), std::string::npos);
}

TEST(StartUp, AnOccupiedPortExitsWithThree) {
  TempDir dir;
  BrokerProcess first(dir);
  ASSERT_TRUE(first.started());
  std::remove(dir.file("stderr.txt").c_str());  // the launcher appends to it
  EXPECT_EQ(
      runBrokerToExit(dir, {"--port", std::to_string(first.port()), "--db", ":memory:"}, 15000, std::string("pw")), 3);
  const std::string err = readFile(dir.file("stderr.txt"));
  const std::string message = "cannot listen on 127.0.0.1:" + std::to_string(first.port()) + ": Address already in use";
  const std::size_t at = err.find("jexbroker: " + message + "\n");
  ASSERT_NE(at, std::string::npos) << err;
  // The prefix "jexbroker: " has 11 characters, so the search resumes right behind the first
  // message, at its line feed, and finds only a second copy.
  EXPECT_EQ(err.find(message, at + message.size() + 11), std::string::npos) << "said twice:\n" << err;
}

}  // namespace
