// Users, passwords and connections.
#include <chrono>
#include <thread>

#include "BrokerTest.h"

using namespace jexbroker;

namespace {

// Runs the broker with limits low enough for a test to reach: five connections, and two seconds
// without use. The connection opened for admin counts towards the five, so an extra connect in a
// test can change later results.
class Users : public BrokerTest {
 protected:
  Users() : BrokerTest({"--max-connections", "5", "--idle-timeout", "2"}) {}
  std::string connectResult(TConn k) { return c.result(Req("Connect").connectionInfo("connectionInfo", k)); }
};

TEST_F(Users, AccountsAndPrivileges) {
  std::string alice = userConn("alice");
  // Calls an operation that takes just a connection and a user name, and gives its result string.
  auto op = [&](const std::string& conn, const char* name, const std::string& user) {
    return c.result(Req(name).conn(conn).text("userName", user));
  };
  EXPECT_EQ(op(alice, "GetUserInfo", "alice"), "NOERR");
  // Another user's record is refused whether or not that user exists.
  EXPECT_EQ(op(alice, "GetUserInfo", "admin"), "INSUFFICIENT_PRIVILEGES");
  // The same answer as for the existing admin above, so an ordinary user cannot find out which
  // names are taken; only an administrator gets UNKNOWN_USER.
  EXPECT_EQ(op(alice, "GetUserInfo", "nobody"), "INSUFFICIENT_PRIVILEGES");
  EXPECT_EQ(op(admin, "GetUserInfo", "nobody"), "UNKNOWN_USER");
  EXPECT_EQ(op(alice, "DeleteUser", "alice"), "INSUFFICIENT_PRIVILEGES");
  EXPECT_EQ(op(admin, "DeleteUser", "admin"), "CANT_DELETE_ADMINISTRATOR");
  EXPECT_EQ(c.result(Req("AddUser").conn(admin).text("userName", "alice").password("password", "x")), "USER_EXISTS");
  EXPECT_EQ(c.result(Req("AddUser").conn(admin).text("userName", "a\\b").password("password", "x")),
            "USING_COMPOUND_NAME");
  // The two escaped bytes are one UTF-8 letter outside ASCII. User names refuse it, while a real
  // name may hold such letters.
  EXPECT_EQ(c.result(Req("AddUser").conn(admin).text("userName", "caf\xC3\xA9").password("password", "x")),
            "BAD_USER_INFO");
  EXPECT_EQ(c.result(Req("AddUser").conn(admin).text("userName", "bob").password("password", "")), "BAD_PASSWORD");
  EXPECT_EQ(c.result(Req("AddUser").conn(admin).text("userName", "bob").password("password", "x", true)),
            "BAD_PASSWORD");
  EXPECT_EQ(c.result(Req("AddUser").conn(alice).text("userName", "bob").password("password", "x")),
            "INSUFFICIENT_PRIVILEGES");

  // Only an administrator sets the flag; the last administrator keeps it.
  EXPECT_EQ(
      c.result(
          Req("SetUserInfo").conn(alice).text("userName", "alice").userInfo("info", TUser{"alice", true, "", "", ""})),
      "INSUFFICIENT_PRIVILEGES");
  // Alice may address her own record, but the name inside the info must match "userName", so this
  // is no way to rename an account.
  EXPECT_EQ(
      c.result(
          Req("SetUserInfo").conn(alice).text("userName", "alice").userInfo("info", TUser{"bob", false, "", "", ""})),
      "BAD_USER_INFO");
  // Admin is the only administrator here, so clearing the flag is refused. The next two calls
  // depend on their order: once alice has the flag, the very same request succeeds.
  EXPECT_EQ(
      c.result(
          Req("SetUserInfo").conn(admin).text("userName", "admin").userInfo("info", TUser{"admin", false, "", "", ""})),
      "CANT_DELETE_ADMINISTRATOR");
  EXPECT_EQ(
      c.result(
          Req("SetUserInfo").conn(admin).text("userName", "alice").userInfo("info", TUser{"alice", true, "", "", ""})),
      "NOERR");
  EXPECT_EQ(
      c.result(
          Req("SetUserInfo").conn(admin).text("userName", "admin").userInfo("info", TUser{"admin", false, "", "", ""})),
      "NOERR");
  // This connection was opened before the promotion, so privileges follow the account's present
  // state and not its state at connect.
  EXPECT_EQ(op(alice, "GetUserInfo", "admin"), "NOERR");  // alice is an administrator now
  EXPECT_EQ(op(alice, "DeleteUser", "admin"), "NOERR");
  EXPECT_EQ(c.result(Req("Heartbeat").conn(admin)), "BAD_CONNECTION_ID");  // its connections went too

  ReplyDoc list = c.call(Req("ListUsersInfo").conn(alice));
  auto users = listEntries(list.member("UsersAsString").doc());
  // With admin deleted, alice is the only account left.
  ASSERT_EQ(users.size(), 1u);
  EXPECT_EQ(users[0].child("iIsAdmin/iValue").text(), "1");
  EXPECT_FALSE(users[0].child("iPassword").exists());  // null members are left out in place
  EXPECT_EQ(Client::listNames(c.call(Req("ListConnectedUsers").conn(alice)), "ConUsersAsString"),
            std::vector<std::string>{"alice"});
}

TEST_F(Users, PasswordsAndConnect) {
  c.addUser(admin, "alice", "first-pw");
  TConn k;
  k.user = "alice";
  k.password = "first-pw";
  EXPECT_EQ(connectResult(k), "NOERR");
  // A second connection for alice, kept open; the count at the end of the test includes it.
  std::string alice = c.connect("alice", "first-pw");
  EXPECT_EQ(c.result(Req("ChangePassword").conn(alice).text("userName", "alice").password("password", "second-pw")),
            "NOERR");
  // The connection made with the old password still works after the change: the refusal is about
  // privileges, not a bad connection id.
  EXPECT_EQ(c.result(Req("ChangePassword").conn(alice).text("userName", "admin").password("password", "x")),
            "INSUFFICIENT_PRIVILEGES");
  EXPECT_EQ(connectResult(k), "BAD_USER_OR_PASSWORD");
  k.password = "second-pw";
  EXPECT_EQ(connectResult(k), "NOERR");
  TConn unknown = k;
  unknown.user = "nobody";
  // An unknown name gives the same result as a wrong password, so the reply does not tell which of
  // the two was wrong.
  EXPECT_EQ(connectResult(unknown), "BAD_USER_OR_PASSWORD");
  // An empty name is a malformed request and has its own result, unlike a name that merely has no
  // account.
  TConn empty = k;
  empty.user = "";
  EXPECT_EQ(connectResult(empty), "BAD_CONNECTION_INFO");
  TConn kind = k;
  kind.type = 5;
  EXPECT_EQ(connectResult(kind), "BAD_CONNECTION_INFO");
  TConn enciphered = k;
  enciphered.encrypted = true;
  EXPECT_EQ(connectResult(enciphered), "BAD_PASSWORD");
  // Type 2 connects a provider, which must name a service; "paint" was never added.
  TConn provider = k;
  provider.type = 2;
  provider.service = "paint";
  provider.provider = "p";
  EXPECT_EQ(connectResult(provider), "UNKNOWN_SERVICE");
  // admin and alice's three connections hold four of five.
  EXPECT_EQ(connectResult(k), "NOERR");
  EXPECT_EQ(connectResult(k), "TOO_MANY_CONNECTIONS");
}

TEST_F(Users, ConnectionsEndOnDisconnectAndWhenIdle) {
  std::string alice = userConn("alice");
  // The first conn is the caller's, the second the connection asked about.
  Node info = c.call(Req("GetConnectionInfo").conn(alice).conn(alice)).member("info");
  EXPECT_EQ(info.child("iType").value(), "1");
  EXPECT_EQ(info.child("iUserName").text(), "alice");
  EXPECT_TRUE(info.child("iPassword").isNull());
  EXPECT_EQ(c.result(Req("GetConnectionInfo").conn(alice).conn(admin)), "INSUFFICIENT_PRIVILEGES");
  EXPECT_EQ(c.result(Req("GetConnectionInfo").conn(admin).conn("0123")), "BAD_CONNECTION_ID");
  EXPECT_EQ(c.result(Req("Disconnect").conn(alice)), "NOERR");
  EXPECT_EQ(c.result(Req("Heartbeat").conn(alice)), "BAD_CONNECTION_ID");
  // Text that is no id at all gets the same result as an id that has ended.
  EXPECT_EQ(c.result(Req("Heartbeat").conn("not-an-id")), "BAD_CONNECTION_ID");
  // --idle-timeout 2: a connection unused for 3 s is gone, a used one lives.
  std::string idle = c.connect("alice", "alice-pw");
  // The heartbeats come one second apart, within the limit of two, so admin stays alive while
  // "idle" goes unused for all three seconds.
  for (int i = 0; i < 3; ++i) {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_EQ(c.result(Req("Heartbeat").conn(admin)), "NOERR");
  }
  // The request is refused and does not revive the connection, although it is itself a use of the
  // id.
  EXPECT_EQ(c.result(Req("Heartbeat").conn(idle)), "BAD_CONNECTION_ID");
}

}  // namespace
